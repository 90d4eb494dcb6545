// Line bits of one polarity to asynchronous characters (start bit 0, eight data bits least
// significant first, stop bit 1, any number of idle bits between characters), and characters
// to "$RT" messages: every "$RT" seen opens a candidate, which is handed over as soon as its
// payload length and check (and the two characters the log keeps after them) have arrived,
// or when the line falls idle once its check is in. Per bit a few operations; the message
// work happens once per character.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace teltrace {

class Lms6CharacterReader {
  public:
    // The longest message handed over: payload 199, ten header bytes, check and two more.
    static constexpr int kLongestMessage = 199 + 14;

    void Reset();

    // One line bit (1: the idle and stop level). `deliver` gets each message that is ready.
    template <typename Deliver>
    void Feed(unsigned bit, Deliver&& deliver) {
        headerOnThisBit_ = false;
        switch (state_) {
            case State::Idle:
                if (bit) {
                    if (++idleBits_ == kFlushIdleBits) Flush(deliver);
                } else {
                    state_ = State::Data;
                    dataBits_ = 0;
                    shift_ = 0;
                }
                return;
            case State::Data:
                shift_ = shift_ >> 1 | bit << 7;
                if (++dataBits_ == 8) state_ = State::Stop;
                return;
            case State::Stop:
                if (bit) {
                    state_ = State::Idle;
                    idleBits_ = 0;
                    Push(static_cast<uint8_t>(shift_), deliver);
                } else {
                    state_ = State::Framing;  // no stop bit: wait for the line to rise
                }
                return;
            case State::Framing:
                if (bit) {
                    state_ = State::Idle;
                    idleBits_ = 0;
                }
                return;
        }
    }

    // The bits just fed ended a "$RT" header with its stop bit: read on from there. Nothing
    // happens when the characters read so far already ended with that header.
    template <typename Deliver>
    void TakeHeader(Deliver&& deliver) {
        if (headerOnThisBit_) return;
        state_ = State::Idle;
        idleBits_ = 0;
        for (const uint8_t c : kHeader)
            Push(c, deliver);
    }

    // The line stops: a message whose check is in is handed over.
    template <typename Deliver>
    void Finish(Deliver&& deliver) {
        Flush(deliver);
    }

    uint64_t Characters() const { return characters_; }

  private:
    enum class State : uint8_t { Idle, Data, Stop, Framing };
    static constexpr std::array<uint8_t, 3> kHeader = {0x24, 0x52, 0x54};  // "$RT"
    static constexpr int kRing = 256;
    static constexpr int kCandidates = 4;
    static constexpr int kLengthEnd = 10;  // the payload length is bytes 8 .. 9
    static constexpr int kMinPayload = 21;
    static constexpr int kMaxPayload = 199;
    static constexpr int kCheckEnd = 12;   // the check ends at byte n + 11
    static constexpr int kLoggedEnd = 14;  // the log keeps bytes up to n + 13
    // Two characters' time of idle line: a transmission pause.
    static constexpr int kFlushIdleBits = 20;

    struct Candidate {
        uint32_t start;  // the "$"'s count of characters
        int end;         // bytes the message is handed over with; 0 while the length is unknown
    };

    uint8_t At(uint32_t count) const { return ring_[count % kRing]; }

    template <typename Deliver>
    void Push(uint8_t character, Deliver& deliver) {
        ring_[written_ % kRing] = character;
        ++written_;
        ++characters_;
        if (character == kHeader[2] && written_ >= 3 && At(written_ - 2) == kHeader[1] &&
            At(written_ - 3) == kHeader[0]) {
            Open(written_ - 3);
            headerOnThisBit_ = true;
        }
        for (int k = 0; k < candidateCount_;) {
            Candidate& c = candidates_[static_cast<size_t>(k)];
            const auto have = static_cast<int>(written_ - c.start);
            if (c.end == 0 && have >= kLengthEnd) {
                const int n = At(c.start + 8) << 8 | At(c.start + 9);
                if (n < kMinPayload || n > kMaxPayload) {
                    Close(k);
                    continue;
                }
                c.end = n + kLoggedEnd;
            }
            if (c.end != 0 && have >= c.end) {
                Hand(c, c.end, deliver);
                Close(k);
                continue;
            }
            ++k;
        }
    }

    template <typename Deliver>
    void Flush(Deliver& deliver) {
        for (int k = 0; k < candidateCount_;) {
            const Candidate& c = candidates_[static_cast<size_t>(k)];
            const auto have = static_cast<int>(written_ - c.start);
            if (c.end != 0 && have >= c.end - kLoggedEnd + kCheckEnd) {
                Hand(c, have, deliver);
                Close(k);
                continue;
            }
            ++k;
        }
    }

    template <typename Deliver>
    void Hand(const Candidate& c, int bytes, Deliver& deliver) {
        for (int k = 0; k < bytes; ++k)
            message_[static_cast<size_t>(k)] = At(c.start + static_cast<uint32_t>(k));
        deliver(std::span<const uint8_t>(message_.data(), static_cast<size_t>(bytes)));
    }

    void Open(uint32_t start);
    void Close(int k);

    State state_ = State::Idle;
    int dataBits_ = 0;
    unsigned shift_ = 0;
    int idleBits_ = 0;
    bool headerOnThisBit_ = false;
    std::array<uint8_t, kRing> ring_{};
    uint32_t written_ = 0;
    uint64_t characters_ = 0;
    std::array<Candidate, kCandidates> candidates_{};
    int candidateCount_ = 0;
    std::array<uint8_t, kLongestMessage> message_{};
};

}  // namespace teltrace
