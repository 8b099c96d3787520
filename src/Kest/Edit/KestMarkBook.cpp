/*
 * Implements the mark book over the timeline state. Queries read the time map and clamp its 64-bit
 * frame counts to int32. Adding and removing marks and freezes changes the time map and keeps the
 * book's lists of entry objects in the map's order. addEntry, removeEntry and entryAt do this work
 * for both kinds, each under mutex_, which is taken before the state's edit so that a list and the
 * map change together.
 */
#include "Kest/Edit/KestMarkBook.h"

#include <algorithm>
#include <limits>

#include "Kest/Edit/KestFreeze.h"
#include "Kest/Edit/KestMarkdown.h"

namespace kest {

namespace {

// Example: a duration of 3,000,000,000 frames answers 2147483647.
int32_t saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

KestMarkBook::KestMarkBook(std::shared_ptr<KestTimelineState> state) : state_(std::move(state)) {}

KestMarkBook::~KestMarkBook() = default;

int32_t KestMarkBook::GetSourceDuration() {
    return saturated(state_->readTimeMap([](const KestTimeMap& m) { return m.sourceDuration(); }));
}

int32_t KestMarkBook::GetRenderDuration() {
    return saturated(state_->readTimeMap([](const KestTimeMap& m) { return m.renderDuration(); }));
}

int32_t KestMarkBook::GetRenderPosition(int32_t sourceFrame) {
    return saturated(
        state_->readTimeMap([&](const KestTimeMap& m) { return m.firstRenderFrame(sourceFrame); }));
}

// Looks at every mark's first and last frame and every freeze position for the nearest edge
// strictly past frame in the chosen direction. With none, frame itself comes back. Example: with
// edges 10, 40 and 55, frame 40 gives 55 forward and 10 backward.
int32_t KestMarkBook::GetWardPosition(int32_t frame, bool forward) {
    return state_->readTimeMap([&](const KestTimeMap& map) {
        int64_t best = frame;
        bool found = false;
        auto consider = [&](int64_t edge) {
            if (forward ? edge <= frame : edge >= frame)
                return;
            if (!found || (forward ? edge < best : edge > best))
                best = edge;
            found = true;
        };
        for (int i = 0; i < map.markCount(); ++i) {
            const KestMarkValues* m = map.mark(*map.markIdAt(i));
            consider(m->first);
            consider(m->last);
        }
        for (int i = 0; i < map.freezeCount(); ++i)
            consider(map.freeze(*map.freezeIdAt(i))->position);
        return saturated(best);
    });
}

HRESULT KestMarkBook::SetRenderMode(int32_t mode) {
    // Only 0 and 1 are accepted; the mode goes straight into the effect settings.
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    state_->editEffects([&](KestEffectSettings& s) { s.renderMode = mode; });
    return S_OK;
}

template <class Interface, class Entry, class Add>
HRESULT KestMarkBook::addEntry(std::vector<KestComPtr<Entry>>& list, Interface** entry,
                               int (KestTimeMap::*indexOf)(KestTimeMap::Id) const, Add add) {
    if (!entry)
        return E_POINTER;
    *entry = nullptr;
    std::lock_guard lock(mutex_);
    int index = -1;
    // The index is read inside the same edit that made the entry, so it is the entry's place in
    // the map at that moment. The object is inserted at that place to keep the list in the map's
    // order.
    auto id = state_->editTimeMap([&](KestTimeMap& map) -> std::optional<KestTimeMap::Id> {
        auto made = add(map);
        if (made)
            index = (map.*indexOf)(*made);
        return made;
    });
    if (!id)
        return E_INVALIDARG;
    auto obj = KestComPtr<Entry>::adopt(new Entry(state_, *id));
    list.insert(list.begin() + index, obj);
    *entry = obj.get();
    return S_OK;
}

template <class Interface, class Entry>
HRESULT KestMarkBook::removeEntry(std::vector<KestComPtr<Entry>>& list, Interface* entry,
                                  bool (KestTimeMap::*remove)(KestTimeMap::Id)) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(list.begin(), list.end(), [&](const KestComPtr<Entry>& e) {
        return static_cast<Interface*>(e.get()) == entry;
    });
    // A null pointer, a pointer the list does not hold, or one already removed is refused before
    // anything changes.
    if (!entry || it == list.end())
        return E_INVALIDARG;
    const KestTimeMap::Id id = (*it)->id();
    // The entry leaves the time map first, then is detached and moved to retired_, so pointers
    // handed out earlier stay valid.
    state_->editTimeMap([&](KestTimeMap& map) { return (map.*remove)(id); });
    (*it)->detach();
    retired_.push_back(KestComPtr<IUnknown>(static_cast<Interface*>(it->get())));
    list.erase(it);
    return S_OK;
}

template <class Entry>
Entry* KestMarkBook::entryAt(const std::vector<KestComPtr<Entry>>& list, int32_t index) {
    std::lock_guard lock(mutex_);
    // An index out of range answers nullptr rather than an error code.
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return nullptr;
    return list[index].get();
}

HRESULT KestMarkBook::AddMarkdown(KestRange& range, IKestMarkdown** mark) {
    return addEntry(marks_, mark, &KestTimeMap::markIndexOf, [&](KestTimeMap& map) {
        // Clipped to the clip by intersection: a range wholly outside it comes out reversed.
        range.first = std::max<int32_t>(range.first, 0);
        // Example: on a 100-frame clip, the range -5..150 becomes 0..99. The clipped values are
        // written back into the caller's range, since it is passed by reference.
        range.last = saturated(std::min<int64_t>(range.last, map.sourceDuration() - 1));
        return map.addMark(range.first, range.last);
    });
}

HRESULT KestMarkBook::RemoveMarkdown(IKestMarkdown* mark) {
    return removeEntry(marks_, mark, &KestTimeMap::removeMark);
}

int32_t KestMarkBook::GetMarkdownCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(marks_.size());
}

IKestMarkdown* KestMarkBook::GetMarkdown(int32_t index) {
    return entryAt(marks_, index);
}

HRESULT KestMarkBook::AddFreeze(int32_t position, IKestFreeze** freeze) {
    // Whether a position is accepted is up to the time map's addFreeze; a refusal comes back as
    // E_INVALIDARG.
    return addEntry(freezes_, freeze, &KestTimeMap::freezeIndexOf,
                    [&](KestTimeMap& map) { return map.addFreeze(position); });
}

HRESULT KestMarkBook::RemoveFreeze(IKestFreeze* freeze) {
    return removeEntry(freezes_, freeze, &KestTimeMap::removeFreeze);
}

int32_t KestMarkBook::GetFreezeCount() {
    // The count comes from the book's list, not from the time map.
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(freezes_.size());
}

IKestFreeze* KestMarkBook::GetFreeze(int32_t index) {
    return entryAt(freezes_, index);
}

}  // namespace kest
