// SPDX-License-Identifier: MIT
#pragma once
// 模块 → 查找模块…: the commissioning search over the window's ports side by side, with a
// progress bar and a cancel button; the operator picks one of the modules found.

#include "commission/finder.h"
#include "ui/tools/clientline.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kt26::tools {

struct FindPort {
    QString label;  // "COM7"
    QString device; // what to open
};

class FindDialog final : public QDialog {
    Q_OBJECT

public:
    // The search starts when the dialog is shown. The clock outlives the dialog.
    FindDialog(std::vector<FindPort> ports, TransportMaker maker, Clock& clock,
               QWidget* parent = nullptr);
    ~FindDialog() override;

    bool searching() const { return finder_ && finder_->running(); }
    // The modules found so far, in the table's order.
    const std::vector<commission::FindHit>& hits() const { return hits_; }
    // As a double click on the row or 使用 on it: the hit is chosen and the dialog accepts.
    void choose(int row);
    // The search again from the start.
    void restart();

signals:
    void chosen(const kt26::commission::FindHit& hit);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void onProgress(const commission::FindProgress& progress);
    void onFound(const commission::FindHit& hit);
    void onFinished();
    void updateButtons();

    std::vector<FindPort> ports_;
    TransportMaker maker_;
    Clock& clock_;
    std::unique_ptr<commission::Finder> finder_;
    std::vector<commission::FindHit> hits_;
    std::map<QString, std::pair<int, int>> tries_; // port: tries done, tries in all
    bool started_ = false;

    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* again_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kt26::tools
