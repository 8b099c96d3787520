#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A scratch folder removed with its contents at scope exit.
class TempDir {
  public:
    TempDir() : dir_(QDir::tempPath() + "/orvane-test-XXXXXX") {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

  private:
    QTemporaryDir dir_;
};
