#pragma once

// The light room's 3D LUT stage (IKestCubeLUT) over KestEffects: the switch (off at first), the
// table parsed from a .cube or .3dl file (KestCubeLUTParser.h) and its alias. A file that does not
// parse answers KEST_E_CANNOTOPEN, keeps the alias and leaves the picture without a table.
// Main thread.

#include <memory>
#include <string>

#include "Kest/IKestCubeLUT.h"
#include "Kest/KestFacet.h"

namespace kest {

class KestEffects;

class KestCubeLUT final : public KestFacet<IKestCubeLUT> {
  public:
    // `owner`: the light-room processor.
    KestCubeLUT(IUnknown* owner, std::shared_ptr<KestEffects> effects);

    HRESULT GetEnable(bool* enabled) override;
    HRESULT SetEnable(bool enabled) override;
    HRESULT SetLUT(const wchar_t* path, const wchar_t* alias) override;
    HRESULT GetAlias(BSTR* alias) override;

  private:
    std::shared_ptr<KestEffects> effects_;
    std::wstring alias_;
};

}  // namespace kest
