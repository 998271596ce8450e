#pragma once
// Loads the account's customer-service QR picture for the settings page:
// each new address (or a retry after a failure) is one download on the
// module's job pool into "tmp/qr_customer" of the user's cache folder
// (Platform::Paths::CacheDir). Downloads
// take turns on that file, only http(s) addresses are fetched, and of loads
// that overlap the picture of the latest requested address that succeeded
// wins.
#include <memory>
#include <string>

#include <QImage>
#include <QObject>
#include <QString>

class CustomerQrLoader : public QObject {
    Q_OBJECT

public:
    explicit CustomerQrLoader(QObject* parent = nullptr);

    // Starts a load unless this address is already loaded or loading.
    void request(const std::string& address);
    // Set while a load runs or after one succeeded; cleared by the failure
    // of the latest load.
    bool loaded() const;
    // The last address requested (UTF-8 decoded).
    QString address() const { return currentAddress; }
    static QString filePath();

signals:
    void sglLoaded(QImage image);

private:
    struct State;
    void deliver(quint64 load, const QImage& image);

    std::shared_ptr<State> state;
    QString currentAddress;
    quint64 shownLoad = 0;
};
