#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// Where usage-feed records go: our own stand-in for the usage-feed library. Each call takes what
// it needs before returning. A null string stands for "no value".
class UsageFeedBackend {
  public:
    struct BaseInfo {
        QString trackingId;
        int64_t productId = 0;
        QString version;
        int32_t timeZoneHours = 0;
        QString ipAddress;
        QString language;
        QString systemName;
        QString systemVersion;
        int32_t wordSize = 64;
        QString language2;
        int64_t firstStartUpTime = 0;
        QString source;
        QString userId;
    };
    virtual ~UsageFeedBackend() = default;
    // 0 when the feed is set up.
    virtual int init(const QString& folder, const QString& brandName) = 0;
    virtual void stop() = 0;
    virtual void baseInfo(const BaseInfo& info) = 0;
    virtual void event(const QString& category, const QString& action, const QString& label,
                       int64_t value) = 0;
    virtual void screen(const QString& name) = 0;
    virtual void count(const QString& category, int64_t time, const QString& label) = 0;
    virtual void errorTrace(const QString& description, int32_t level, const QString& label,
                            const QString& stack) = 0;
    virtual void experience(const QString& category, const QString& action,
                            const QString& properties) = 0;
    virtual void changeState(int32_t flag) = 0;
};

// Keeps the records as JSON lines in "<folder>/usagefeed.jsonl" (owner-only); sends nothing.
std::shared_ptr<UsageFeedBackend> makeFileUsageFeedBackend();

// A second usage reporter over the usage feed. Nothing in the tool starts it. Main thread only.
class NRTarrokManager {
  public:
    static NRTarrokManager& shared();
    // Tests: replace the backend (nullptr restores the file one).
    void setBackend(std::shared_ptr<UsageFeedBackend> backend);

    bool setInitDataCollectWithDir(const QString& dir, const QString& brandName);
    void stopDataCollect();
    void setDataCollectBaseInfoWithTrackid(const QString& trackId, int32_t pid,
                                           const QString& version, const QString& language,
                                           const QString& pDource, const QString& uid);
    void dataCollectEventWithCategory(const QString& category, const QString& action,
                                      const QString& label, int32_t value);
    void dataCollectScreenCategory(const QString& screen);
    void dataCollectWithCategory(const QString& category, int32_t time, const QString& label);
    void dataCollectErrorTraceDesc(const QString& desc, int32_t level, const QString& label,
                                   const QString& stack);
    void dataCollectWithExperienceCategory(const QString& category, const QString& action,
                                           const QString& properties);
    void dataCollectWithChangeStateFlag(int32_t flag);

    // The machine's IPv4 address: "en0" where such an interface exists, else the first running
    // non-loopback interface; "error" when there is none.
    static QString getIpAddresses();
    // Language code in the service's form; a null code reads "langID" of the localised Info.plist.
    static QString getLanguageForQLIDAcountSysFormat(const QString& language);
    // The operating system's version "%d.%d.%d".
    static QString macosVersion();

  private:
    NRTarrokManager();
    std::shared_ptr<UsageFeedBackend> backend_;
};
