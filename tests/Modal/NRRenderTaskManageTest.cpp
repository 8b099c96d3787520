// The pre-render task manager, its task objects and their callback objects on the recording
// fake engine.
#include "Modal/NRRenderTaskManage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTaskDelegateObj.h"
#include "Platform/MainQueue.h"
#include "TimelineTestSupport.h"

namespace {

struct Seen {
    std::string what;
    NRMediaObject* object;
    double value;
    bool mainThread;
    bool operator==(const Seen&) const = default;
};

bool onMain() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class FullDelegate : public NRRenderTaskManageDelegate {
  public:
    void NRRenderObject(const std::shared_ptr<NRMediaObject>& o, double v) override {
        seen.push_back({"progress", o.get(), v, onMain()});
    }
    void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& o) override {
        seen.push_back({"finished", o.get(), 0, onMain()});
    }
    void NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>& o,
                                  NRRenderTaskFailure reason) override {
        seen.push_back({"failed", o.get(), double(reason), onMain()});
    }
    std::vector<Seen> seen;
};

// Implements only the finished method.
class FinishedOnlyDelegate : public NRRenderTaskManageDelegate {
  public:
    void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& o) override {
        finished.push_back(o.get());
    }
    std::vector<NRMediaObject*> finished;
};

class TaskManageTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        manager.setDelegate(&delegate);
        task = timeline->task;
    }
    // The engine thread reports.
    void report(enumTaskState state, uint32_t value) {
        std::thread([&] { task->reportStatus(state, value); }).join();
    }

    FullDelegate delegate;
    NRRenderTaskManage manager;
    KestComPtr<FakeKestTask> task;
};

}  // namespace

TEST_F(TaskManageTest, OneTaskObjectPerClip) {
    EXPECT_EQ(manager.indexOfMediaObject(clip), NRRenderTaskManage::NotFound);
    EXPECT_TRUE(manager.isFinishedForObject(clip));  // never added
    manager.addTaskForObject(clip);
    manager.addTaskForObject(clip);
    EXPECT_EQ(manager.indexOfMediaObject(clip), 0);
    EXPECT_EQ(engine.log->matching("Task."),
              (std::vector<std::string>{"Task.GetTaskID()",
                                        "Task.SetTaskDelegate(23063, delegate, (nil))"}));
    EXPECT_TRUE(task->delegate());

    auto plain = NRMediaObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, "/b.mp4"}});
    manager.addTaskForObject(plain);
    manager.addTaskForObject(nullptr);
    EXPECT_FALSE(manager.isContainMediaObject(plain));
    // Identity, not equality: another clip of the same file is another clip.
    auto twin = NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, kPath}});
    EXPECT_FALSE(manager.isContainMediaObject(twin));

    // Operations reach the engine only for a listed clip.
    engine.log->clear();
    manager.startForObject(twin);
    manager.startForObject(clip);
    manager.pauseForObject(clip);
    manager.stopForObject(clip);
    EXPECT_EQ(engine.log->matching("Task."),
              (std::vector<std::string>{"Task.Start()", "Task.Pause()", "Task.Stop()"}));
}

TEST_F(TaskManageTest, FinishedFollowsTheEngineState) {
    manager.addTaskForObject(clip);
    struct Case {
        int32_t state;
        bool finished;
    } cases[] = {{kKestTaskState_Done, true},
                 {kKestTaskState_NotStarted, false},
                 {kKestTaskState_Running, false},
                 {kKestTaskState_Stopped, false},
                 {kKestTaskState_Failed, false}};
    for (const Case& c : cases) {
        task->state = c.state;
        EXPECT_EQ(manager.isFinishedForObject(clip), c.finished) << c.state;
    }
}

TEST_F(TaskManageTest, ReportsReachTheDelegateOnTheMainThread) {
    manager.addTaskForObject(clip);
    report(TaskState_Progress, 37);
    report(TaskState_Paused, 40);  // other states: nothing
    report(TaskState_Stopped, 0);
    report(TaskState_Finished, 100);
    EXPECT_TRUE(delegate.seen.empty());  // only once the main queue runs
    MainQueue::drain();
    EXPECT_EQ(delegate.seen, (std::vector<Seen>{{"progress", clip.get(), 37.0, true},
                                                {"finished", clip.get(), 0, true}}));

    // A failure, with the engine's reason.
    delegate.seen.clear();
    report(TaskState_Failed, TaskFailure_Write);
    report(TaskState_Failed, TaskFailure_Read);
    report(TaskState_Failed, 77);
    MainQueue::drain();
    EXPECT_EQ(delegate.seen,
              (std::vector<Seen>{
                  {"failed", clip.get(), double(NRRenderTaskFailure::WriteFailed), true},
                  {"failed", clip.get(), double(NRRenderTaskFailure::UnreadableFrame), true},
                  {"failed", clip.get(), double(NRRenderTaskFailure::Unknown), true}}));

    // A delegate with only the finished method gets the end and nothing else.
    FinishedOnlyDelegate only;
    manager.setDelegate(&only);
    report(TaskState_Progress, 50);
    report(TaskState_Failed, TaskFailure_Write);
    report(TaskState_Finished, 100);
    MainQueue::drain();
    EXPECT_EQ(only.finished, std::vector<NRMediaObject*>{clip.get()});
    // Without a delegate the reports go nowhere.
    manager.setDelegate(nullptr);
    report(TaskState_Finished, 100);
    MainQueue::drain();
    EXPECT_EQ(only.finished.size(), 1u);
}

TEST_F(TaskManageTest, CallbackObjectOutlivesItsTaskObject) {
    manager.addTaskForObject(clip);
    KestComPtr<IKestTaskDelegate> held = task->delegate();
    ASSERT_TRUE(held);

    IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(held->QueryInterface(IID_IKestTask, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    const uint32_t before = held->AddRef();
    held->Release();
    IKestTaskDelegate* same = nullptr;
    ASSERT_EQ(held->QueryInterface(IID_IKestTaskDelegate, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, held.get());
    EXPECT_EQ(same->Release(), before - 1);  // the query had added one

    // The task object goes; the engine still holds the callback object, whose reports drop.
    manager.removeTaskForObject(clip);
    EXPECT_FALSE(manager.isContainMediaObject(clip));
    report(TaskState_Progress, 12);
    report(TaskState_Finished, 100);
    MainQueue::drain();
    EXPECT_TRUE(delegate.seen.empty());
    held = {};
    auto engineHeld = task->delegate();
    // The engine's, this holder's and the one just added: the object is alive.
    EXPECT_EQ(engineHeld->AddRef(), 3u);
    engineHeld->Release();
    engineHeld = {};
    task->dropDelegate();
}

// A report racing the task object's end is delivered or dropped, never sent to a dead object.
TEST_F(TaskManageTest, ReportsRacingRemovalAreSafe) {
    for (int round = 0; round < 50; ++round) {
        manager.addTaskForObject(clip);
        std::thread engineThread([&] {
            for (int i = 0; i < 20; ++i)
                task->reportStatus(TaskState_Progress, uint32_t(i));
        });
        manager.removeTaskForObject(clip);
        engineThread.join();
        MainQueue::drain();
    }
    for (const Seen& s : delegate.seen)
        EXPECT_EQ(s.object, clip.get());
}
