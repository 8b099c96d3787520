#pragma once

#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

#include "Tools/DrovikTimeFields.h"
#include "Tools/TrimTimeAdjustDelegate.h"

class DrovikTextField;
class ImageButton;
class QLBackgroundView;

// Reads and sets a duration as hh:mm:ss:ff in four fields, with an up and a down button that
// step the focused field. The owner gives the range and hears the reports through the delegate
// and switches the control between editable and read-only, each with its colour pair. The view
// (object name "DrovikTimeViewController") is built in the constructor and owned by the
// controller. Main thread.
class DrovikTimeViewController : public QObject {
    Q_OBJECT
  public:
    explicit DrovikTimeViewController(QObject* parent = nullptr);
    ~DrovikTimeViewController() override;

    QWidget* view() const { return view_.get(); }
    static QString nibName() { return QStringLiteral("DrovikTimeViewController"); }

    TrimTimeAdjustDelegate* delegate = nullptr;  // not owned; the owner clears it
    bool isStartSegment = false;

    // Writing stores the value and shows it; reading answers the fields as they stand.
    int64_t segmentTime() const { return getTimefromTextField(); }
    void setSegmentTime(int64_t ms);
    QString segmentTimeForString() const;
    // Writing does not rewrite the fields.
    int64_t frameRate() const { return model_.frameRate; }
    void setFrameRate(int64_t rate) { model_.frameRate = rate; }

    // Stored colours; they show at the next switch of isEnableEditor.
    QColor backgroundColor{46, 147, 157};
    QColor textColor{Qt::white};
    QColor backgroundColorForDisable{Qt::white};
    QColor textColorForDisable{Qt::black};

    bool isEnableEditor() const { return isEditable_; }
    void setIsEnableEditor(bool editable);

    // The delegate's current range; 0 without a delegate.
    int64_t minValue() const;
    int64_t maxValue() const;

    int64_t getTimefromTextField() const;
    void setTimeValue(int64_t duration);
    void setTimeTextValue(DrovikTextField* textFiled, int64_t withStep);
    void updateAllTimeValue();
    void setTextFiledsColor(const QColor& background, const QColor& text);
    bool isTextFieldInFocus(const DrovikTextField* textField) const;
    DrovikTextField* currentFocusTextField() const;
    DrovikTextField* moveFirstResponderToRight(const QObject* control) const;
    DrovikTextField* moveFirstResponderToLeft(const QObject* control) const;
    void clickAddTimeLenght();
    void clickSubTimeLenght();

    // The parts of the view.
    DrovikTextField* hourTextField() const { return fields_[0]; }
    DrovikTextField* minuteTextField() const { return fields_[1]; }
    DrovikTextField* secondTextField() const { return fields_[2]; }
    DrovikTextField* frameTextField() const { return fields_[3]; }
    QLabel* separator(int i) const { return separators_[size_t(i)]; }
    ImageButton* upButton() const { return upButton_; }
    ImageButton* downButton() const { return downButton_; }
    QLBackgroundView* timerBackgroundView() const { return plate_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildView();
    int fieldIndex(const QObject* field) const;
    std::optional<DrovikTimeFields::Range> range() const;
    void readFields();
    void writeFields();
    void stepFocused(int64_t by);
    // Any change the user made (typing, paste, drop, undo): the first one begins the editing.
    void textDidChange(int index);
    void endEditing(int index);

    std::unique_ptr<QWidget> view_;
    std::array<DrovikTextField*, 4> fields_{};
    std::array<QLabel*, 3> separators_{};
    ImageButton* upButton_ = nullptr;
    ImageButton* downButton_ = nullptr;
    QLBackgroundView* plate_ = nullptr;

    DrovikTimeFields model_;
    int64_t segTime_ = 0;
    bool isEditable_ = false;
    std::optional<QString> curEditingValue_;
    int editingField_ = -1;
    // Each field's text as of its latest change, whoever made it: the start text of an editing.
    std::array<QString, 4> lastText_{};
};
