#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#ifndef ZORVEX_CLI_BINARY
#error "ZORVEX_CLI_BINARY must name the zorvex-cli executable"
#endif

// One run of zorvex-cli: its exit status (-1 when it crashed or hung) and what it printed.
struct TRun {
    int Status = -1;
    QStringList Out;
    QString Err;
};

// zorvex-cli as a technician runs it, in the given language, with input typed on stdin.
inline TRun RunCli(const QStringList& args, const QString& lang = "ru_RU.UTF-8", const QByteArray& input = {})
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", lang);
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(ZORVEX_CLI_BINARY), args);
    cli.write(input);
    cli.closeWriteChannel();
    TRun run;
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.Status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.Out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.Err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}
