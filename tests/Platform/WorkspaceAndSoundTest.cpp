/*
 * Checks which URLs the workspace will open, that the desktop workspace and the real sound player
 * refuse bad input, and that the bundled finish sound is short 16-bit PCM. Tests that install a
 * real service with setCurrent(nullptr) put a fake back before they end, so later tests again use
 * the fakes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <QtEndian>

#include "Platform/Bundle.h"
#include "Platform/Sound.h"
#include "Platform/Workspace.h"
#include "support/FakeSound.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

TEST(Workspace, OnlyHttpAndHttpsAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.com/support", true},
        {"HTTP://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"", false},
        {"For more information, please click here", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workspace::isOpenableWebURL(QUrl(QString::fromUtf8(c.url))), c.openable) << c.url;
}

TEST(Workspace, TheDesktopWorkspaceRefusesOtherSchemesBeforeReachingTheDesktop) {
    Workspace::setCurrent(nullptr);  // the real one
    EXPECT_FALSE(Workspace::current().openURL(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(Workspace::current().openURL(QUrl("javascript:alert(1)")));
    // An empty folder path is refused too.
    EXPECT_FALSE(Workspace::current().openFolder(""));
    Workspace::setCurrent(std::make_shared<FakeWorkspace>());
}

TEST(Sound, TheRealPlayerIsSilentWithoutAPlayableFile) {
    TempDir dir;
    QFile junk(dir.file("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A 12-byte RIFF/WAVE header with no chunks after it, so there is nothing to play.
    junk.write("RIFF\x04\x00\x00\x00WAVE", 12);
    junk.close();

    Sound::setCurrent(nullptr);
    EXPECT_FALSE(Sound::current().playFile(dir.file("missing.wav")));
    EXPECT_FALSE(Sound::current().playFile(junk.fileName()));
    EXPECT_FALSE(Sound::current().playNamed("no-such-sound.wav"));
    Sound::setCurrent(std::make_shared<FakeSound>());
}

TEST(Sound, TheBundleShipsAShortPcmFinishSound) {
    QFile file(Bundle::mainBundle().resourcePath() + "/Finished.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1);   // PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);  // 16-bit
    const quint32 rate = qFromLittleEndian<quint32>(wav.constData() + 24);
    const quint16 channels = qFromLittleEndian<quint16>(wav.constData() + 22);
    // 16-bit samples take 2 bytes each; after the 44-byte header, 88,244 bytes at 44,100 Hz mono
    // give 1 second.
    const double seconds = double(wav.size() - 44) / (rate * channels * 2);
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 3.0);
}
