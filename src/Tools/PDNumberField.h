#pragma once

#include <QLineEdit>
#include <cstdint>

class PDNumberFormatter;

// A number field that keeps its own PDNumberFormatter (a formatter set from outside is refused
// with a log line) and takes Latin input only. Main thread.
class PDNumberField : public QLineEdit {
    Q_OBJECT
  public:
    explicit PDNumberField(QWidget* parent = nullptr);

    uint64_t max() const;
    void setMax(uint64_t max);
    unsigned numberStyleForShow() const;
    void setNumberStyleForShow(unsigned style);

    PDNumberFormatter* formatter() const { return formatter_; }
    // Refused: the field keeps its own formatter. (Hides QLineEdit::setValidator.)
    void setValidator(const QValidator* validator);

  private:
    void setup();
    void recordBeforeEdit();

    PDNumberFormatter* formatter_ = nullptr;
};
