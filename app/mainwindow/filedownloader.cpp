/*
 * Fetches one small reply over https and reports the outcome through a single signal, whether it
 * succeeded or not. The constructor sends the request, readAvailable gathers bytes as they arrive,
 * and fileDownloaded judges the finished reply and emits downloaded(). A breach of the size or
 * time limit goes through fail, which aborts the reply so that it ends on that same path. The
 * certificates, timeout and request count are shared by all downloaders.
 */
#include "app/mainwindow/filedownloader.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#include <atomic>

namespace {

QList<QSslCertificate> &TrustedCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

int s_iTransferTimeout = FileDownloader::kDefaultTransferTimeout;
std::atomic<int> s_iRequestCount{0};

bool IsAllowedAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

void FileDownloader::SetTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    TrustedCertificates() = certificates;
}

void FileDownloader::SetTransferTimeout(int milliseconds)
{
    s_iTransferTimeout = milliseconds > 0 ? milliseconds : kDefaultTransferTimeout;
}

int FileDownloader::RequestCount()
{
    return s_iRequestCount.load();
}

FileDownloader::FileDownloader(const QUrl &url, QObject *parent) : QObject(parent)
{
    connect(&m_WebCtrl, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);

    if (!IsAllowedAddress(url)) {
        // Nothing leaves the machine; the download ends as a failed one,
        // later, as a reply would.
        m_bFailed = true;
        // Deferred to the event loop so the creator can connect to downloaded() first. With this
        // as context, the call is dropped if the object is destroyed before then.
        QTimer::singleShot(0, this, [this] {
            m_bFinished = true;
            emit downloaded();
        });
        return;
    }

    QNetworkRequest request(url);
    // A redirect is therefore delivered as the final reply, and its status, not being 200, makes
    // the download fail.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(s_iTransferTimeout);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!TrustedCertificates().isEmpty())
        ssl.addCaCertificates(TrustedCertificates());
    request.setSslConfiguration(ssl);

    m_pReply = m_WebCtrl.get(request);
    ++s_iRequestCount;
    connect(m_pReply, &QNetworkReply::readyRead, this, &FileDownloader::readAvailable);

    // The transfer timeout ends a stalled reply; this ends one that trickles.
    m_pDeadline = new QTimer(this);
    m_pDeadline->setSingleShot(true);
    connect(m_pDeadline, &QTimer::timeout, this, &FileDownloader::fail);
    m_pDeadline->start(s_iTransferTimeout);
}

FileDownloader::~FileDownloader()
{
    // A download still running when its owner goes ends unheard: aborting
    // finishes the reply, which must not reach a handler of an owner that is
    // being torn down.
    disconnect(&m_WebCtrl, nullptr, this, nullptr);
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->abort();
    }
}

QByteArray FileDownloader::downloadedData() const
{
    return m_bFailed || !m_bFinished ? QByteArray() : m_DownloadedData;
}

void FileDownloader::readAvailable()
{
    if (!m_pReply || m_bFailed)
        return;
    const QVariant declared = m_pReply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > kMaxReplySize) {
        fail();
        return;
    }
    // Reads at most one byte past the limit, enough to detect an excess without storing it. With
    // 65000 bytes held, up to 537 more are read; a total of 65536 passes and 65537 fails.
    m_DownloadedData += m_pReply->read(kMaxReplySize + 1 - m_DownloadedData.size());
    if (m_DownloadedData.size() > kMaxReplySize || m_pReply->bytesAvailable() > 0)
        fail();
}

void FileDownloader::fail()
{
    // Set before the abort, which can run fileDownloaded before it returns; that handler must
    // already see the failure. It also clears m_pReply, so callers must not use the reply after
    // this.
    m_bFailed = true;
    m_DownloadedData.clear();
    // The reply then finishes with an error, which ends the download.
    if (m_pReply && m_pReply->isRunning())
        m_pReply->abort();
}

void FileDownloader::fileDownloaded(QNetworkReply *reply)
{
    if (reply != m_pReply)
        return;
    if (m_pDeadline)
        m_pDeadline->stop();
    // Collects what is still buffered. The reply has finished by now, so a failure in here only
    // sets the flag and does not abort again.
    readAvailable();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        m_bFailed = true;
    if (m_bFailed)
        m_DownloadedData.clear();
    // The state is settled before the signal, so a handler can read downloadedData() at once. The
    // reply is deleted later because its own finish is still being handled.
    m_pReply = nullptr;
    reply->deleteLater();
    m_bFinished = true;
    emit downloaded();
}
