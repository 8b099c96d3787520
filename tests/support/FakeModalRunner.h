/*
 * Keeps one stack of frames shared by blocking runs and sessions: stopModalWithCode and
 * modalWindow act on its top, and notifyRunsEnded fires when the last frame leaves. A run pushes
 * its frame, calls onRun, then removes that same frame and turns its stopped flag into the answer;
 * a session's frame stays until endModalSession.
 */
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "Platform/ModalRunner.h"

// A modal runner that never blocks. A run calls `onRun` (while the run counts as active, so the
// callback may stop it), then answers the code it was stopped with, else the next of
// `responses`, else kAbortResponse. Every run, stop and session is recorded.
class FakeModalRunner final : public ModalRunner {
  public:
    int runModalForWindow(QWidget* window) override {
        runs.push_back(window);
        // Session 0 marks a blocking run; sessions are numbered from 1, so session lookups never
        // match a run's frame.
        frames_.push_back({window, 0, false, kContinueResponse});
        // The index is kept rather than the back, because onRun may begin sessions whose frames
        // sit above this one.
        const size_t index = frames_.size() - 1;
        if (onRun)
            onRun(window);
        // Taken by value before the erase, which would otherwise leave it dangling.
        Frame frame = frames_[index];
        frames_.erase(frames_.begin() + static_cast<long>(index));
        int code = kAbortResponse;
        if (frame.stopped) {
            code = frame.code;
        } else if (!responses.empty()) {
            code = responses.front();
            responses.pop_front();
        }
        if (frames_.empty())
            notifyRunsEnded();
        return code;
    }
    void stopModalWithCode(int code) override {
        stops.push_back(code);
        // Only the topmost frame can be stopped, and the first code sticks: a later stop is still
        // recorded in stops but changes nothing.
        if (frames_.empty() || frames_.back().stopped)
            return;
        frames_.back().stopped = true;
        frames_.back().code = code;
    }
    bool isModalRunActive() const override { return !frames_.empty(); }
    QWidget* modalWindow() const override {
        return frames_.empty() ? nullptr : frames_.back().window;
    }
    ModalSession beginModalSession(QWidget* window) override {
        // A null window gets session 0, which runModalSession answers with kAbortResponse and
        // endModalSession ignores.
        if (!window)
            return 0;
        const ModalSession session = nextSession_++;
        frames_.push_back({window, session, false, kContinueResponse});
        sessionsBegun.push_back(window);
        return session;
    }
    int runModalSession(ModalSession session) override {
        for (const Frame& f : frames_) {
            // A live session answers kContinueResponse until stopped, then its stop code; an
            // unknown or ended session answers kAbortResponse.
            if (f.session == session && session != 0)
                return f.stopped ? f.code : kContinueResponse;
        }
        return kAbortResponse;
    }
    void endModalSession(ModalSession session) override {
        for (auto it = frames_.begin(); it != frames_.end(); ++it) {
            if (it->session == session && session != 0) {
                frames_.erase(it);
                sessionsEnded.push_back(session);
                if (frames_.empty())
                    notifyRunsEnded();
                return;
            }
        }
    }

    std::function<void(QWidget*)> onRun;
    std::deque<int> responses;
    std::vector<QWidget*> runs;
    std::vector<int> stops;
    std::vector<QWidget*> sessionsBegun;
    std::vector<ModalSession> sessionsEnded;

  private:
    struct Frame {
        QWidget* window;
        ModalSession session;
        bool stopped;
        int code;
    };
    std::vector<Frame> frames_;
    ModalSession nextSession_ = 1;
};
