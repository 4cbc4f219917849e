#pragma once

#include "app/ExchangeTap.h"
#include "devices/Passport.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TForm1;

// "Паспорт уставок": saves the settings of the polled device to a file,
// compares them with a file and writes a file back. Each request goes out in
// place of one status request of the panel, so polling goes on between them.
class TPassportDialog final : public QDialog, private TExchangeTap {
    Q_OBJECT
public:
    explicit TPassportDialog(TForm1& form);
    ~TPassportDialog() override;

    QLabel* FileCaption = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QCheckBox* CalibrationBox = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CompareButton = nullptr;
    QPushButton* WriteButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* FileLabel = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* StepLabel = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* SummaryLabel = nullptr;

    // Asked before a file is replaced or the factory calibration written;
    // true to go on. Tests answer it.
    std::function<bool(const QString& question)> Confirm;

    void SaveClick();
    void CompareClick();
    void WriteClick();
    void CancelClick();
    bool Running() const { return FJob != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool TakeAnswer(const QByteArray& frame) override;
    void ExchangeEnded(TExchangeEnd why) override;

    // The device is polled and its model has settings; else says why not.
    bool Ready();
    // The calibration is asked for, where the model has one.
    bool CalibrationWanted() const;
    // The chosen file read and checked against the model polled; else says why not.
    std::optional<passport::TPassport> ReadChosenFile();
    void Run(passport::TJob job);
    void Queue();
    void Finish();
    void ShowProgress();
    void ShowTable();
    void ShowFile();
    void SetRunning(bool running);
    QString CutText() const;

    TForm1& FForm;
    std::unique_ptr<passport::TJob> FJob;
    std::optional<passport::TPassport> FFile;
    QString FSavePath;
    QByteArray FRequest; // the request of ours queued or on the line
    bool FCancelling = false;
    QString FCutCause;
};

// Offers "Паспорт уставок…" in the main window's service menu.
void InstallPassport(TForm1& form);
