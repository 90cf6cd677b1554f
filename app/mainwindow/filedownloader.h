#pragma once
// One small text fetched from the maker's download server with one GET.
//
// The texts come from outside, so the download is kept narrow: only https
// addresses are asked for, certificates are always verified, redirects are
// not followed, and a reply that is larger than kMaxReplySize, has a status
// other than 200 or does not complete within the transfer timeout counts as
// failed. A failed download (a refused address included) still finishes:
// downloaded() is emitted once, with no data.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QSslCertificate>

class QNetworkReply;
class QTimer;

class FileDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxReplySize = 64 * 1024;
    static constexpr int kDefaultTransferTimeout = 10000; // ms

    // Sends the GET at once (a refused address sends nothing).
    FileDownloader(const QUrl &url, QObject *parent = nullptr);
    ~FileDownloader() override;

    // The bytes of the finished reply; empty before and after a failure.
    QByteArray downloadedData() const;
    bool Failed() const { return m_bFailed; }

    // Certificates trusted besides the system's authorities, for the
    // downloads started from now on (tests: a local server's certificate).
    static void SetTrustedCertificates(const QList<QSslCertificate> &certificates);
    // The time a download may take as a whole, ms; 0 restores the default.
    static void SetTransferTimeout(int milliseconds);
    // GET requests sent by all downloaders of the process.
    static int RequestCount();

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply *reply);

private:
    void readAvailable();
    void fail();

    QNetworkAccessManager m_WebCtrl;
    QByteArray m_DownloadedData;
    QNetworkReply *m_pReply = nullptr;
    QTimer *m_pDeadline = nullptr;
    bool m_bFailed = false;
    bool m_bFinished = false;
};
