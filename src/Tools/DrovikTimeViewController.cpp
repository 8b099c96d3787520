/*
 * Shows four digit fields joined by colon labels on a background plate, with an up and a down
 * button beside them, and keeps a DrovikTimeFields model that does all the arithmetic. Each change
 * follows the same path: readFields copies the live texts into the model, the model steps,
 * normalises or ends an editing, and writeFields puts back only the texts that differ. lastText_,
 * curEditingValue_ and editingField_ track typing: the first user change in a field records its
 * start text, and losing focus ends the editing and reports to the delegate. Key handling comes
 * from the controller filtering its own fields' events.
 */
#include "Tools/DrovikTimeViewController.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "Tools/ControlArtwork.h"
#include "Tools/DrovikTextField.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLNumberFormatter.h"

namespace {

// The view's layout, in points.
constexpr int kFieldWidth = 22;
constexpr int kFrameFieldWidth = 28;
constexpr int kSeparatorWidth = 6;
constexpr int kHeight = 22;
constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 10;

}  // namespace

DrovikTimeViewController::DrovikTimeViewController(QObject* parent) : QObject(parent) {
    buildView();
}

// The fields are children of view_, which is destroyed only after this body, so the filters are
// removed first; otherwise events raised while the view is torn down would reach a half-destroyed
// controller.
DrovikTimeViewController::~DrovikTimeViewController() {
    for (DrovikTextField* f : fields_)
        f->removeEventFilter(this);
}

// Layout trace: x starts at 4, then 22+6+22+6+22+6+28 brings it to 116, so the plate is 120 wide,
// the buttons sit at 124 and the view is 141 by 22.
void DrovikTimeViewController::buildView() {
    view_ = std::make_unique<QWidget>();
    view_->setObjectName(nibName());
    plate_ = new QLBackgroundView(view_.get());
    int x = 4;
    for (int i = 0; i < 4; ++i) {
        auto* field = new DrovikTextField(plate_);
        const int w = i == 3 ? kFrameFieldWidth : kFieldWidth;
        field->setGeometry(x, 0, w, kHeight);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setText(QStringLiteral("00"));
        field->setValidator(new QLNumberFormatter(field));
        // Read-only from the start, matching isEditable_ being false.
        field->setReadOnly(true);
        field->installEventFilter(this);
        // Seeds the start text ("00") that the first edit of this field will use.
        lastText_[size_t(i)] = field->text();
        // A user's change is reported as edited before it is reported as changed, so the
        // editing begins while lastText_ still holds the text from before it. The field is read
        // rather than the signal's text, which is stale when the edit handler has cut it.
        connect(field, &QLineEdit::textEdited, this, [this, i] { textDidChange(i); });
        // textChanged also fires on setText, so lastText_ follows steps and writeFields as well as
        // typing.
        connect(field, &QLineEdit::textChanged, this,
                [this, i, field] { lastText_[size_t(i)] = field->text(); });
        fields_[size_t(i)] = field;
        x += w;
        if (i < 3) {
            auto* sep = new QLabel(QStringLiteral(":"), plate_);
            sep->setAlignment(Qt::AlignCenter);
            sep->setAutoFillBackground(true);
            sep->setGeometry(x, 0, kSeparatorWidth, kHeight);
            separators_[size_t(i)] = sep;
            x += kSeparatorWidth;
        }
    }
    plate_->setGeometry(0, 0, x + 4, kHeight);
    upButton_ = new ImageButton(view_.get());
    downButton_ = new ImageButton(view_.get());
    upButton_->setImage(ControlArtwork::image("upButton"));
    upButton_->setAlternateImage(ControlArtwork::image("upButton_hot"));
    downButton_->setImage(ControlArtwork::image("downButton"));
    downButton_->setAlternateImage(ControlArtwork::image("downButton_hot"));
    for (ImageButton* b : {upButton_, downButton_})
        b->setEnabled(false);
    // The up button takes the top 10 points and the down button the 10 below it, inside the
    // 22-point height.
    upButton_->setGeometry(x + 8, 1, kButtonWidth, kButtonHeight);
    downButton_->setGeometry(x + 8, 1 + kButtonHeight, kButtonWidth, kButtonHeight);
    connect(upButton_, &QAbstractButton::clicked, this, [this] { clickAddTimeLenght(); });
    connect(downButton_, &QAbstractButton::clicked, this, [this] { clickSubTimeLenght(); });
    view_->resize(x + 8 + kButtonWidth + 2, kHeight);
    // The read-only look, as the control starts read-only.
    setTextFiledsColor(backgroundColorForDisable, textColorForDisable);
}

// Typing changes the fields without touching the model, so this must run before any model
// operation.
void DrovikTimeViewController::readFields() {
    for (int i = 0; i < 4; ++i)
        model_.texts[size_t(i)] = fields_[size_t(i)]->text();
}

void DrovikTimeViewController::writeFields() {
    for (int i = 0; i < 4; ++i) {
        DrovikTextField* f = fields_[size_t(i)];
        // Unchanged fields are left alone, so only fields whose text really differs are set.
        if (f->text() != model_.texts[size_t(i)])
            f->setText(model_.texts[size_t(i)]);
    }
}

// Without a delegate there is no range, so stepping and ending an editing accept any total.
std::optional<DrovikTimeFields::Range> DrovikTimeViewController::range() const {
    if (!delegate)
        return std::nullopt;
    return DrovikTimeFields::Range{delegate->getMinValueForTrimSegment(isStartSegment),
                                   delegate->getMaxValueForTrimSegment(isStartSegment)};
}

int64_t DrovikTimeViewController::minValue() const {
    return delegate ? delegate->getMinValueForTrimSegment(isStartSegment) : 0;
}

int64_t DrovikTimeViewController::maxValue() const {
    return delegate ? delegate->getMaxValueForTrimSegment(isStartSegment) : 0;
}

void DrovikTimeViewController::setSegmentTime(int64_t ms) {
    segTime_ = ms;
    setTimeValue(ms);
}

QString DrovikTimeViewController::segmentTimeForString() const {
    // Works on a copy carrying the live texts, so the method stays const and model_ is not
    // disturbed.
    DrovikTimeFields m = model_;
    for (int i = 0; i < 4; ++i)
        m.texts[size_t(i)] = fields_[size_t(i)]->text();
    return m.joined();
}

// Worked example: 01:02:03:05 at 25 fps gives 3600000 + 120000 + 3000 + 5 * 40 = 3723200.
int64_t DrovikTimeViewController::getTimefromTextField() const {
    DrovikTimeFields m = model_;
    for (int i = 0; i < 4; ++i)
        m.texts[size_t(i)] = fields_[size_t(i)]->text();
    return m.total();
}

void DrovikTimeViewController::setTimeValue(int64_t duration) {
    model_.setTimeValue(duration);
    writeFields();
}

void DrovikTimeViewController::setTimeTextValue(DrovikTextField* field, int64_t withStep) {
    const int index = fieldIndex(field);
    // Any widget other than the four fields is ignored.
    if (index < 0)
        return;
    // The live texts are read first, so the step applies to what is shown, including digits still
    // being typed.
    readFields();
    model_.step(DrovikTimeFields::Field(index), withStep, range());
    writeFields();
}

void DrovikTimeViewController::updateAllTimeValue() {
    readFields();
    model_.normalise();
    writeFields();
}

void DrovikTimeViewController::setIsEnableEditor(bool editable) {
    // Returning on an unchanged value means the colours are applied only when the mode actually
    // switches.
    if (editable == isEditable_)
        return;
    isEditable_ = editable;
    // A field being typed into gives the keyboard back to the window as it turns read-only; its
    // editing is dropped, not ended: the owner has already written the digits it shows now.
    for (DrovikTextField* f : fields_)
        f->setReadOnly(!editable);
    // Clearing the editing state means the next user change, once editable again, begins a fresh
    // editing from lastText_.
    if (!editable) {
        curEditingValue_.reset();
        editingField_ = -1;
    }
    upButton_->setEnabled(editable);
    downButton_->setEnabled(editable);
    if (editable)
        setTextFiledsColor(backgroundColor, textColor);
    else
        setTextFiledsColor(backgroundColorForDisable, textColorForDisable);
    plate_->update();
}

// Base and Text colour the line edits, Window and WindowText colour the labels; both pairs are set
// on every widget, and auto-fill makes the Window colour paint.
void DrovikTimeViewController::setTextFiledsColor(const QColor& background, const QColor& text) {
    auto recolour = [&](QWidget* w) {
        QPalette p = w->palette();
        for (auto role : {QPalette::Base, QPalette::Window})
            p.setColor(role, background);
        for (auto role : {QPalette::Text, QPalette::WindowText})
            p.setColor(role, text);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    for (DrovikTextField* f : fields_)
        recolour(f);
    for (QLabel* s : separators_)
        recolour(s);
    plate_->setBackgroundColor(background);
}

// Answers -1 for any object that is not one of the four fields; the event filter relies on this to
// pass other objects through.
int DrovikTimeViewController::fieldIndex(const QObject* field) const {
    for (int i = 0; i < 4; ++i)
        if (fields_[size_t(i)] == field)
            return i;
    return -1;
}

bool DrovikTimeViewController::isTextFieldInFocus(const DrovikTextField* field) const {
    // A field that keeps focus in an inactive window does not count, so stepping does nothing
    // then.
    return field && field->window() && field->window()->isActiveWindow() && field->hasFocus();
}

DrovikTextField* DrovikTimeViewController::currentFocusTextField() const {
    for (DrovikTextField* f : fields_)
        if (isTextFieldInFocus(f))
            return f;
    return nullptr;
}

DrovikTextField* DrovikTimeViewController::moveFirstResponderToRight(const QObject* c) const {
    const int i = fieldIndex(c);
    // Right from the frames field and left from the hours field answer nullptr.
    return i >= 0 && i < 3 ? fields_[size_t(i + 1)] : nullptr;
}

DrovikTextField* DrovikTimeViewController::moveFirstResponderToLeft(const QObject* c) const {
    const int i = fieldIndex(c);
    return i > 0 ? fields_[size_t(i - 1)] : nullptr;
}

// With no focused field nothing is stepped and the delegate hears nothing; the report comes after
// the new texts are written.
void DrovikTimeViewController::stepFocused(int64_t by) {
    DrovikTextField* field = currentFocusTextField();
    if (!field)
        return;
    setTimeTextValue(field, by);
    if (delegate)
        delegate->trimSegmentTimeDidChangedByStepper(view_.get());
}

void DrovikTimeViewController::clickAddTimeLenght() {
    stepFocused(+1);
}
void DrovikTimeViewController::clickSubTimeLenght() {
    stepFocused(-1);
}

// The first change in a field whose editing has not begun takes lastText_ as its start text, which
// still holds the text from before this change.
void DrovikTimeViewController::textDidChange(int index) {
    DrovikTextField* f = fields_[size_t(index)];
    const auto field = DrovikTimeFields::Field(index);
    if (editingField_ != index) {
        const QString start = lastText_[size_t(index)];
        // A text already over the limit (100 hours and more) cannot be edited.
        if (!DrovikTimeFields::canBeginEditing(field, start)) {
            // Putting the start text back with setText emits no textEdited, and editingField_
            // stays unchanged, so the next change tries to begin again.
            f->setText(start);
            return;
        }
        curEditingValue_ = start;
        editingField_ = index;
    }
    // Example: hours at "12" with "4" typed at the end becomes "124", which is over the
    // 2-character limit, so the left two characters "12" are kept.
    if (f->text().size() > DrovikTimeFields::lengthLimit(field))
        f->setText(DrovikTimeFields::cutToLimit(field, f->text()));
}

// The order matters: the state is cleared before writeFields, and the delegate is told last, so it
// sees the final texts.
void DrovikTimeViewController::endEditing(int index) {
    readFields();
    model_.endEditing(DrovikTimeFields::Field(index), curEditingValue_, range());
    curEditingValue_.reset();
    editingField_ = -1;
    writeFields();
    if (delegate)
        delegate->trimSegmentTimeDidEndEditing(view_.get());
}

bool DrovikTimeViewController::eventFilter(QObject* watched, QEvent* event) {
    const int index = fieldIndex(watched);
    if (index < 0)
        return QObject::eventFilter(watched, event);
    DrovikTextField* field = fields_[size_t(index)];

    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a menu keeps the editing going.
        if (!field->isReadOnly() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            endEditing(index);
        // Returning false lets the field still handle its own focus loss.
        return false;
    }
    if (event->type() != QEvent::KeyPress || field->isReadOnly())
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        // Up and Down are consumed so the line edit does not handle them itself.
        case Qt::Key_Up:
            stepFocused(+1);
            return true;
        case Qt::Key_Down:
            stepFocused(-1);
            return true;
        // The arrows are consumed even at either end, where there is no neighbour, so the text
        // cursor never moves with them.
        case Qt::Key_Right:
        case Qt::Key_Left: {
            DrovikTextField* next = key->key() == Qt::Key_Right ? moveFirstResponderToRight(field)
                                                                : moveFirstResponderToLeft(field);
            if (next)
                next->setFocus(Qt::OtherFocusReason);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            field->clearFocus();  // ends the editing
            return true;
        case Qt::Key_Backspace:
            break;  // the field deletes one character backward
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Delete:
            return true;  // commands that do nothing here
        // Digits and any other keys go on to the field and its validator.
        default:
            break;
    }
    return false;
}
