#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A scratch folder removed with its contents at scope exit.
class TempDir {
  public:
    TempDir() : dir_(QDir::tempPath() + "/orvane-test-XXXXXX") {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }
    // Writes `bytes` to the file `name`; its path, or empty when it cannot be written.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return f.fileName();
    }

  private:
    QTemporaryDir dir_;
};
