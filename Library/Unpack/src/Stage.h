#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>

namespace Unpack::Detail {

// Writes beside, moves at the end: files are written under temporary names
// next to their places and moved there by Commit. Until Commit has succeeded
// the destructor undoes everything: temporaries go, replaced files come back
// from their backups and the folders made here go.
class Stage {
public:
    explicit Stage(const QString& root);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Makes the missing folders from the root down to `dir` (absolute).
    bool MakeFolders(const QString& dir);
    // A fresh temporary path beside `target`, removed again on failure.
    QString Temporary(const QString& target);
    // `temporary` is to take the place of `target` at Commit.
    void Place(const QString& temporary, const QString& target);
    // The moves, in order; the first failure undoes the earlier ones.
    std::expected<void, QString> Commit();

private:
    struct Move {
        QString temporary;
        QString target;
        QString backup; // the replaced file, while the moves run
        bool done = false;
    };
    void Undo();
    // Undoes all and tells why `target` could not take its place.
    std::unexpected<QString> Fail(QString target);

    QString root_;
    QStringList temporaries_;
    QStringList madeFolders_; // in the order made
    QList<Move> moves_;
    int counter_ = 0;
    bool committed_ = false;
};

} // namespace Unpack::Detail
