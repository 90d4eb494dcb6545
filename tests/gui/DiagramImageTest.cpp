// The three diagram views drawn off screen with the desktop program's painter and compared
// with the stored pictures: a change of layout (the frame, the scales, a line family moved or
// lost) changes many pixels, a different font rendering only a few.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "app/QtCanvas.h"
#include "core/display/ViewPainter.h"
#include "core/session/Document.h"
#include "support/DemoSounding.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

QImage Draw(int viewState, bool option) {
    test::TestDocument t;
    test::FillDemoFlight(t.doc->store);
    t.doc->settings.decode = 13;  // DFM-09: a general digital family too, so all three diagrams
    t.doc->settings.viewState = viewState;
    t.doc->SetDiagramControlOption(option);
    QImage image(760, 520, QImage::Format_RGB32);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    PaintView(canvas, t.doc->ViewData(), image.width(), image.height());
    return image;
}

// The share of pixels whose colour differs by more than a little in any channel.
double DifferingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

struct Diagram {
    const char* name;
    int viewState;
    bool option;
};

class DiagramImage : public testing::TestWithParam<Diagram> {};

TEST_P(DiagramImage, MatchesTheStoredPicture) {
    const Diagram d = GetParam();
    const QImage drawn = Draw(d.viewState, d.option);
    // TELTRACE_DIAGRAM_IMAGES=DIR writes the pictures there instead (to renew the stored ones).
    if (const char* dir = std::getenv("TELTRACE_DIAGRAM_IMAGES")) {
        drawn.save(QString::fromStdString(std::string(dir) + "/" + d.name + ".png"));
        GTEST_SKIP();
    }
    const QImage stored(QString::fromStdString(std::string(TELTRACE_SOURCE_DIR) +
                                               "/tests/data/diagrams/" + d.name + ".png"));
    ASSERT_FALSE(stored.isNull());
    ASSERT_EQ(stored.size(), drawn.size());
    EXPECT_LT(DifferingShare(stored.convertToFormat(QImage::Format_RGB32), drawn), 0.004);
}

INSTANTIATE_TEST_SUITE_P(Views, DiagramImage,
                         testing::Values(Diagram{"stuve", 8, false}, Diagram{"tephigram", 8, true},
                                         Diagram{"skewt", 11, false}, Diagram{"wind", 10, false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace teltrace
