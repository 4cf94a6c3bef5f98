#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

// The program log: installed as Qt's message handler, it writes every message of every thread
// as one line to "DunvarikZEB1704_log.txt" in the Logs folder (emptied at each start, the
// previous session's log kept as "DunvarikZEB1704_log.1.txt") and echoes the same line to
// standard output.
class MessageHandlerZEB : public QObject
{
    Q_OBJECT

public:
    MessageHandlerZEB();
    ~MessageHandlerZEB() override;

    // Where the log goes: the Logs folder of the Documents folder tree.
    static QString logFilePath();

    // A message as the log writes it, without the line end: time, type, text. Throws
    // std::logic_error for a message type Qt does not define.
    static QString lineFor(QtMsgType type, const QString& msg);

    // Writes one line; throws std::logic_error for a message type Qt does not define.
    void log(QtMsgType type, const QMessageLogContext& context, const QString& msg);

private:
    void setupLogFileAndFolder();

    QMutex m_mutex;
    QFile m_logFile;
};
