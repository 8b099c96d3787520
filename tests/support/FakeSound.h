#pragma once

#include <QFileInfo>
#include <QStringList>

#include "Platform/Sound.h"

// Records the sounds asked for; plays nothing. Answers whether the file exists.
class FakeSound final : public Sound {
  public:
    bool playFile(const QString& path) override {
        played << path;
        return QFileInfo(path).isFile();
    }
    QStringList played;
};
