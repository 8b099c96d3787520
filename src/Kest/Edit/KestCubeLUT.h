#pragma once

// The light room's 3D LUT stage (IKestCubeLUT). The switch and the table live in the timeline
// state's effect settings: the file is parsed here once (KestCubeLUTParser.h) and the table is
// shared with every renderer. A file that does not parse answers KEST_E_CANNOTOPEN, keeps the
// alias and leaves the picture without a table. Main thread.

#include <memory>
#include <string>

#include "Kest/Edit/KestFacet.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestCubeLUT.h"

namespace kest {

class KestCubeLUT final : public KestFacet<IKestCubeLUT> {
  public:
    // `owner`: the light-room processor, which holds this stage and answers for it.
    KestCubeLUT(IUnknown* owner, std::shared_ptr<KestTimelineState> state);

    HRESULT GetEnable(bool* enabled) override;
    HRESULT SetEnable(bool enabled) override;
    HRESULT SetLUT(const wchar_t* path, const wchar_t* alias) override;
    HRESULT GetAlias(BSTR* alias) override;

  private:
    std::shared_ptr<KestTimelineState> state_;
    std::wstring alias_;
};

}  // namespace kest
