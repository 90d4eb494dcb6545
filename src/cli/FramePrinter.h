// FramePrinter: one line per point added to the history, or per analogue record (the analogue
// sondes keep no points) - plain words for people, or JSON for scripts and the regression
// corpus. Values a decoder did not publish (a block that failed its check, PTU before the
// calibration is complete) are left out; a published value the atmosphere does not allow is
// null in JSON and "undef" in words, and the flight's count of such points follows.
#pragma once

#include <cstdio>
#include <string>

#include "core/model/FixPublisher.h"

namespace teltrace {

class CTeltraceDoc;

std::string PointJson(const CTeltraceDoc& doc, int index);
std::string PointText(const CTeltraceDoc& doc, int index);
// An analogue record: the channel frequencies (Hz) of the decoder mode's family.
std::string AnalogueRecordJson(const CTeltraceDoc& doc, int index);
std::string AnalogueRecordText(const CTeltraceDoc& doc, int index);
// Calibration progress in percent: the share of the fragments the mode awaits received.
int CalibrationPercent(uint64_t missing, int32_t decoderMode);

// Subscribes to the completed points and analogue records of the document's fixes.
class FramePrinter final : public FixSubscriber {
  public:
    FramePrinter(const CTeltraceDoc& doc, std::FILE* out, bool json)
        : doc_(doc), out_(out), json_(json) {}
    void FixPublished(const DecodedFix& fix) override {
        if (fix.point >= 0) PointAdded(fix.point);
        if (fix.analogueRecord >= 0) AnalogueRecordAdded(fix.analogueRecord);
    }
    void PointAdded(int index);
    void AnalogueRecordAdded(int index);
    int Frames() const { return frames_; }

  private:
    const CTeltraceDoc& doc_;
    std::FILE* out_;
    bool json_;
    int frames_ = 0;
};

}  // namespace teltrace
