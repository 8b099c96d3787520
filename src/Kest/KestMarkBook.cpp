/*
 * Keeps the marks and freezes of one clip in a KestTimeMap behind one mutex, next to lists of
 * their COM objects in the map's order. Each change edits map_ under the lock, then publishes a
 * fresh immutable copy, so engine threads holding a timeMap() snapshot never see a later edit. The
 * mark and freeze objects read and change their entries through markValues, freezeValues and edit,
 * and are detached when they leave the book or the book is destroyed.
 */
#include "Kest/KestMarkBook.h"

#include <algorithm>
#include <limits>

#include "Kest/KestEffects.h"
#include "Kest/KestFreeze.h"
#include "Kest/KestMarkdown.h"

namespace kest {

namespace {

// Narrows 64-bit frame values for the 32-bit interface by clamping, so a value out of the int32
// range becomes INT32_MIN or INT32_MAX instead of wrapping.
int32_t saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

KestMarkBook::KestMarkBook(IUnknown* owner, int32_t sourceFrames,
                           std::shared_ptr<KestEffects> effects)
    : KestFacet(owner), map_(sourceFrames), effects_(std::move(effects)) {
    // Publishing here means timeMap() never answers null, even before the first edit.
    published_ = std::make_shared<const KestTimeMap>(map_);
}

KestMarkBook::~KestMarkBook() {
    // Callers may still hold these objects after the book is gone, so they are cut off from it
    // first.
    for (auto& m : marks_)
        m->detach();
    for (auto& f : freezes_)
        f->detach();
}

void KestMarkBook::publishLocked() {
    // Callers must hold mutex_. A reader that took the previous snapshot keeps it alive through
    // its shared_ptr.
    published_ = std::make_shared<const KestTimeMap>(map_);
}

std::shared_ptr<const KestTimeMap> KestMarkBook::timeMap() const {
    std::lock_guard lock(mutex_);
    return published_;
}

void KestMarkBook::setMarkdownsEnabled(bool on) {
    std::lock_guard lock(mutex_);
    map_.setMarkdownsEnabled(on);
    publishLocked();
}

bool KestMarkBook::markdownsEnabled() const {
    std::lock_guard lock(mutex_);
    return map_.markdownsEnabled();
}

int32_t KestMarkBook::renderMode() const {
    std::lock_guard lock(mutex_);
    return renderMode_;
}

int32_t KestMarkBook::GetSourceDuration() {
    std::lock_guard lock(mutex_);
    return saturated(map_.sourceDuration());
}

int32_t KestMarkBook::GetRenderDuration() {
    std::lock_guard lock(mutex_);
    return saturated(map_.renderDuration());
}

int32_t KestMarkBook::GetRenderPosition(int32_t sourceFrame) {
    std::lock_guard lock(mutex_);
    return saturated(map_.firstRenderFrame(sourceFrame));
}

int32_t KestMarkBook::GetWardPosition(int32_t frame, bool forward) {
    std::lock_guard lock(mutex_);
    // Answers the nearest mark edge (first or last) or freeze position strictly beyond `frame` in
    // the chosen direction, or `frame` itself when there is none. Example: a mark 10..20 and a
    // freeze at 30: from 15, forward gives 20 and backward gives 10; from 20 forward, 20 is
    // skipped and 30 comes back.
    int64_t best = frame;
    bool found = false;
    auto consider = [&](int64_t edge) {
        if (forward ? edge <= frame : edge >= frame)
            return;
        if (!found || (forward ? edge < best : edge > best))
            best = edge;
        found = true;
    };
    for (int i = 0; i < map_.markCount(); ++i) {
        const KestMarkValues* m = map_.mark(*map_.markIdAt(i));
        consider(m->first);
        consider(m->last);
    }
    for (int i = 0; i < map_.freezeCount(); ++i)
        consider(map_.freeze(*map_.freezeIdAt(i))->position);
    return saturated(best);
}

HRESULT KestMarkBook::SetRenderMode(int32_t mode) {
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    renderMode_ = mode;
    if (effects_)
        effects_->setRenderMode(mode);
    return S_OK;
}

HRESULT KestMarkBook::AddMarkdown(KestRange& range, IKestMarkdown** mark) {
    if (!mark)
        return E_POINTER;
    *mark = nullptr;
    std::lock_guard lock(mutex_);
    // Clipped to the clip by intersection: a range wholly outside it comes out reversed.
    range.first = std::max<int32_t>(range.first, 0);
    range.last = saturated(std::min<int64_t>(range.last, map_.sourceDuration() - 1));
    auto id = map_.addMark(range.first, range.last);
    if (!id)
        return E_INVALIDARG;
    auto obj = KestComPtr<KestMarkdown>::adopt(new KestMarkdown(this, *id));
    // Inserting at the map's index keeps marks_ in map order, so GetMarkdown(i) is the map's i-th
    // mark.
    marks_.insert(marks_.begin() + map_.markIndexOf(*id), obj);
    publishLocked();
    *mark = obj.get();
    return S_OK;
}

HRESULT KestMarkBook::RemoveMarkdown(IKestMarkdown* mark) {
    KestComPtr<KestMarkdown> removed;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const KestComPtr<KestMarkdown>& m) {
        return static_cast<IKestMarkdown*>(m.get()) == mark;
    });
    if (!mark || it == marks_.end())
        return E_INVALIDARG;
    // The entry leaves the map and the object is detached before it leaves the list, so it answers
    // E_UNEXPECTED from then on.
    map_.removeMark((*it)->id());
    (*it)->detach();
    removed = std::move(*it);
    marks_.erase(it);
    publishLocked();
    return S_OK;
}

int32_t KestMarkBook::GetMarkdownCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(marks_.size());
}

IKestMarkdown* KestMarkBook::GetMarkdown(int32_t index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(marks_.size()))
        return nullptr;
    return marks_[index].get();
}

HRESULT KestMarkBook::AddFreeze(int32_t position, IKestFreeze** freeze) {
    if (!freeze)
        return E_POINTER;
    *freeze = nullptr;
    std::lock_guard lock(mutex_);
    auto id = map_.addFreeze(position);
    if (!id)
        return E_INVALIDARG;
    auto obj = KestComPtr<KestFreeze>::adopt(new KestFreeze(this, *id));
    // As with marks, the object goes where the map placed the new freeze.
    freezes_.insert(freezes_.begin() + map_.freezeIndexOf(*id), obj);
    publishLocked();
    *freeze = obj.get();
    return S_OK;
}

HRESULT KestMarkBook::RemoveFreeze(IKestFreeze* freeze) {
    KestComPtr<KestFreeze> removed;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(freezes_.begin(), freezes_.end(), [&](const KestComPtr<KestFreeze>& f) {
        return static_cast<IKestFreeze*>(f.get()) == freeze;
    });
    if (!freeze || it == freezes_.end())
        return E_INVALIDARG;
    map_.removeFreeze((*it)->id());
    (*it)->detach();
    removed = std::move(*it);
    freezes_.erase(it);
    publishLocked();
    return S_OK;
}

int32_t KestMarkBook::GetFreezeCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(freezes_.size());
}

IKestFreeze* KestMarkBook::GetFreeze(int32_t index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(freezes_.size()))
        return nullptr;
    return freezes_[index].get();
}

std::optional<KestMarkValues> KestMarkBook::markValues(KestTimeMap::Id id) const {
    std::lock_guard lock(mutex_);
    const KestMarkValues* v = map_.mark(id);
    // Copied out under the lock, so no pointer into map_ escapes it.
    return v ? std::optional(*v) : std::nullopt;
}

std::optional<KestFreezeValues> KestMarkBook::freezeValues(KestTimeMap::Id id) const {
    std::lock_guard lock(mutex_);
    const KestFreezeValues* v = map_.freeze(id);
    return v ? std::optional(*v) : std::nullopt;
}

bool KestMarkBook::edit(const std::function<bool(KestTimeMap&)>& change) {
    // `change` runs with mutex_ held, so it must not call the book's locking methods: std::mutex
    // is not recursive. A false answer leaves the published snapshot as it was.
    std::lock_guard lock(mutex_);
    if (!change(map_))
        return false;
    publishLocked();
    return true;
}

}  // namespace kest
