#pragma once

#include <QPointer>
#include <QValidator>
#include <cstdint>
#include <limits>

class QLineEdit;

// Admits typing of digits only, and only numbers not above `max`. Edits that do not lengthen
// the text (deleting, replacing a selection with as many or fewer characters) always pass.
// Main thread.
class PDNumberFormatter : public QValidator {
    Q_OBJECT
  public:
    static constexpr uint64_t kDefaultMax = uint64_t(std::numeric_limits<int64_t>::max());

    explicit PDNumberFormatter(QObject* parent = nullptr);

    uint64_t max = kDefaultMax;
    // The platform's number-style value shown by the field; stored only.
    unsigned numberStyle = 0;

    // The partial-text check: the proposed text with its insertion point, and the text and
    // selection before the edit.
    bool isPartialStringValid(const QString& proposed, int proposedCursor, const QString& original,
                              int originalSelectionStart, int originalSelectionLength) const;

    // The text and selection before the next edit; the field records them before each one.
    void recordBeforeEdit(const QString& text, int selectionStart, int selectionLength);

    State validate(QString& input, int& pos) const override;

  private:
    QString before_;
    int beforeSelectionStart_ = 0;
    int beforeSelectionLength_ = 0;
};
