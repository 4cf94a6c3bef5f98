#include "app/messagehandlerzeb.h"

#include "platform/documents.h"
#include "platform/log_rotation.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QTextStream>

#include <functional>
#include <stdexcept>

namespace {

const QString kLogFileName = QStringLiteral("DunvarikZEB1704_log.txt");

std::function<void(QtMsgType, const QMessageLogContext&, const QString&)> messageHandler;

void messageHandlerWrapper(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    messageHandler(type, context, msg);
}

const char* typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    case QtInfoMsg:
        return "Info";
    }
    return nullptr;
}

} // namespace

MessageHandlerZEB::MessageHandlerZEB()
{
    setupLogFileAndFolder();
    messageHandler = [this](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
        log(type, context, msg);
    };
    qInstallMessageHandler(messageHandlerWrapper);
}

MessageHandlerZEB::~MessageHandlerZEB()
{
    qInstallMessageHandler(nullptr);
    {
        // A thread already inside log() finishes its line before the file goes away.
        const QMutexLocker locker(&m_mutex);
        if (m_logFile.isOpen())
            m_logFile.close();
    }
    qInfo() << "DTOR --> MessageHandlerZEB, COMPLETED";
}

QString MessageHandlerZEB::logFilePath()
{
    return kolix::platform::programFolder(kolix::platform::documentsFolder(),
                                          kolix::platform::ProgramFolder::Logs) +
           QLatin1Char('/') + kLogFileName;
}

QString MessageHandlerZEB::lineFor(QtMsgType type, const QString& msg)
{
    const char* name = typeName(type);
    if (!name)
        throw std::logic_error("Unknown QtMsgType");
    return QStringLiteral("%1 | %2 | %3 ")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(QLatin1String(name), -8, QLatin1Char(' '))
        .arg(msg);
}

void MessageHandlerZEB::setupLogFileAndFolder()
{
    using kolix::platform::ProgramFolder;
    // Without its folder the log still echoes to standard output.
    const QString documents = kolix::platform::documentsFolder();
    if (!kolix::platform::ensureProgramFolder(documents, ProgramFolder::Base) ||
        !kolix::platform::ensureProgramFolder(documents, ProgramFolder::Logs)) {
        return;
    }
    // The previous session's log is kept as one copy: it may hold what led up to a crash.
    if (!kolix::platform::keepAsPreviousLog(logFilePath()))
        qWarning() << "Failed to keep the previous log file.";
    m_logFile.setFileName(logFilePath());
    // Emptied, then only appended to: a refused second start adds its line to this file, and
    // writing from a position of our own would overwrite it.
    if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Append |
                        QIODevice::Text))
        qWarning() << "Failed to open log file.";
}

void MessageHandlerZEB::log(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    Q_UNUSED(context);
    const QMutexLocker locker(&m_mutex);
    const QString line = lineFor(type, msg);
    if (m_logFile.isOpen()) {
        QTextStream file(&m_logFile);
        file << line << "\n";
    }
    QTextStream out(stdout);
    out << line << Qt::endl;
}
