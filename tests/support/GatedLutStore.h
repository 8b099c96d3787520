// A LUT store whose file check waits until release(): a LUT import stays on its worker, behind
// its sheet, for as long as a test needs. Header only: the tests that use it link the model.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Modal/OV3DLUTFileManager.h"

class GatedLutStore {
  public:
    GatedLutStore()
        : store([this](const QString& path) {
              std::unique_lock lock(mutex_);
              checking_ = true;
              opened_.wait(lock, [this] { return open_; });
              return OV3DLUTFileManager::defaultLUTValidator(path);
          }) {}

    // Any thread. Lets every check waiting now, and every later one, go on.
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

    // Any thread. Whether a check has begun (and waits, until release()).
    bool checking() const {
        std::lock_guard lock(mutex_);
        return checking_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool checking_ = false;

  public:
    OV3DLUTFileManager store;
};
