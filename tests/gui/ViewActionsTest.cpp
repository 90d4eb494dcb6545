// The main view's own actions, off screen: a click on a graph marks the burst, and the print
// commands' drawing (on a PDF file and in the print preview).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/TeltraceApp.h"
#include "core/session/Document.h"
#include "support/DemoSounding.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

AppOptions Options(const test::TempDir& dir) {
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.mode = DecoderMode::Rs41;
    o.realtime = false;
    o.soundCard = false;
    return o;
}

// A whole demo flight on a DFM-09 graph.
struct ViewActions : ::testing::Test {
    test::TempDir dir;
    TeltraceApp app{Options(dir)};
    CTeltraceDoc& doc = app.Doc();
    CTeltraceView& view = *app.Frame().View();

    ViewActions() {
        test::FillDemoFlight(doc.store);
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm09);
        doc.settings.viewState = 4;
        app.Frame().resize(900, 600);
        app.Frame().show();
    }
};

TEST_F(ViewActions, AClickOnAGraphMarksTheBurst) {
    doc.store.flight.burstPoint = 0;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 4, view.height() / 2));
    EXPECT_EQ(doc.store.flight.burstPoint,
              view.width() / 4 * doc.store.points.pointCount / view.width());
}

TEST_F(ViewActions, ThePrintCommandsDrawTheView) {
    // The page is the view's drawing scaled up: shrunk back it is the view on the screen.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage page(shown.size() * 2, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        view.RenderForPrint(painter, page.rect());
    }
    const QImage back = page.scaled(shown.size()).convertToFormat(QImage::Format_RGB32);
    int differing = 0, drawn = 0;
    const QRgb background = back.pixel(0, back.height() / 2);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y), q = back.pixel(x, y);
            if (std::abs(qGray(p) - qGray(q)) > 60) ++differing;
            if (std::abs(qGray(q) - qGray(background)) > 60) ++drawn;
        }
    }
    const int pixels = shown.width() * shown.height();
    EXPECT_LT(differing, pixels / 20);
    EXPECT_GT(drawn, pixels / 1000) << "the title, the burst line and the hint are on the page";

    // The print preview asks for the page and gets one.
    QPrinter printer;
    QPrintPreviewWidget preview(&printer);
    int requests = 0;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
        ++requests;
        app.Frame().PrintView(*p);
    });
    preview.updatePreview();
    EXPECT_GE(requests, 1);
    EXPECT_EQ(preview.pageCount(), 1);

    // Without a printer, to a PDF file.
    const std::filesystem::path pdf = dir / "view.pdf";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    app.Frame().PrintView(printer);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

}  // namespace
}  // namespace teltrace
