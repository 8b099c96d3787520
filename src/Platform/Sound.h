#pragma once

#include <QString>
#include <memory>

// Plays short sounds without waiting. Where there is no audio device, or the file cannot be
// read, nothing plays and nothing is reported. The process has one instance (the Qt Multimedia
// one unless tests replace it). Main thread only.
class Sound {
  public:
    virtual ~Sound() = default;

    // Reads the WAV file at `path` into memory and starts playing it; false when nothing plays.
    virtual bool playFile(const QString& path) = 0;
    // playFile of the bundle resource `name` ("Finished.wav").
    bool playNamed(const QString& name);

    static Sound& current();
    static void setCurrent(std::shared_ptr<Sound> sound);
};
