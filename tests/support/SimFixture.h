/*
 * Starts zorvex-sim in a temporary directory and points the virtual-port directory at it, so ports
 * are looked up there; TearDown stops the simulator and restores the previous directory. A test
 * calls StartSim, then uses PortName.
 */
#pragma once

#include "port/BCPort.h"
#include "support/ChildProcess.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#ifndef ZORVEX_SIM_BINARY
#error "ZORVEX_SIM_BINARY must name the zorvex-sim executable"
#endif

// zorvex-sim serving its default devices on a virtual port published in a
// directory of the test's own, which the port list reads.
class SimTest : public ::testing::Test {
protected:
    void StartSim(const QStringList& extra = {})
    {
        ASSERT_TRUE(Dir.isValid());
        // If StartSim never gets here, SavedDir stays null and TearDown leaves the directory as it
        // was.
        SavedDir = VirtualPortDirectory();
        SetVirtualPortDirectory(Dir.path());
        ASSERT_TRUE(Sim.Start(QStringLiteral(ZORVEX_SIM_BINARY),
                              QStringList{"--dir", Dir.path(), "--print-port"} + extra));
        const QByteArray link = Sim.ReadLine(10000);
        ASSERT_FALSE(link.isEmpty()) << "the simulator published no port";
        // Only the file name is kept, since the directory is already set.
        PortName = QFileInfo(QString::fromLocal8Bit(link).trimmed()).fileName();
    }
    void TearDown() override
    {
        Sim.Terminate();
        Sim.WaitForFinished(10000);
        if (!SavedDir.isNull())
            SetVirtualPortDirectory(SavedDir);
    }

    QTemporaryDir Dir;
    QString SavedDir;
    TChildProcess Sim;
    QString PortName;
};
