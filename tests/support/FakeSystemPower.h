#pragma once

#include <vector>

#include "Platform/SystemPower.h"

// Records power requests instead of sending them; answers `result`.
class FakeSystemPower final : public SystemPower {
  public:
    int send(Request request) override {
        requests.push_back(request);
        return result;
    }
    std::vector<Request> requests;
    int result = 0;
};
