// CFrameLengthDlg: the "Frame length" dialog of the "M2K2 trigger byte" command - the frame
// length byte the M2K2/M10/M20 decoder looks for, shown and read back in hex.
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;

namespace teltrace {

class CFrameLengthDlg : public QDialog {
  public:
    CFrameLengthDlg(int32_t frameLength, QWidget* parent);

    // The field's text read back ("%X"; 0 when it holds no hexadecimal number).
    int32_t FrameLength() const;
    QLineEdit* Field() const { return field_; }

  private:
    QLineEdit* field_;
};

}  // namespace teltrace
