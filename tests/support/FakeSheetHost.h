/*
 * Keeps the sheets it attaches in attached, at most one per top-level window, and hands each end
 * handler the code passed to endSheet. Open panels and alerts never produce a widget: each begin
 * call returns nullptr and stores the request with its handler, so a test can answer it later by
 * calling that handler. The history vectors are only appended to by the host, giving the test a
 * full record of begun, ended, requested and texted items.
 */
#pragma once

#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/SheetHost.h"

// A sheet host that shows nothing. Sheets are attached and ended in its books (the end handler is
// called as the real host would); open panels and alerts are recorded and wait for the test to
// answer them, or are answered at once with `panelAnswer` / `alertAnswer` when those are set.
class FakeSheetHost final : public SheetHost {
  public:
    struct Attached {
        QPointer<QWidget> sheet;
        QPointer<QWidget> parent;
        EndHandler handler;
    };
    struct PanelRequest {
        QWidget* parent;
        OpenPanelOptions options;
        OpenPanelHandler handler;
    };
    struct AlertRequest {
        QWidget* parent;
        AlertOptions options;
        EndHandler handler;
    };

    bool beginSheet(QWidget* sheet, QWidget* parent, EndHandler handler) override {
        // Refuses a null sheet or parent, a window that already holds a sheet, and a sheet already
        // attached elsewhere, so each window has at most one sheet and each sheet one parent.
        if (!sheet || !parent || attachedSheet(parent) || sheetParent(sheet))
            return false;
        // The parent is stored as its top-level window, so a query from any child widget of that
        // window finds the same sheet.
        attached.push_back({sheet, parent->window(), std::move(handler)});
        begun.push_back(sheet);
        return true;
    }
    void endSheet(QWidget* sheet, int returnCode) override {
        for (auto it = attached.begin(); it != attached.end(); ++it) {
            if (sheet && it->sheet == sheet) {
                // The handler is moved out and the entry erased before the call, so the handler
                // may begin a new sheet on the same window.
                EndHandler handler = std::move(it->handler);
                attached.erase(it);
                ended.emplace_back(sheet, returnCode);
                if (handler)
                    handler(returnCode);
                return;
            }
        }
    }
    QWidget* attachedSheet(QWidget* parent) const override {
        for (const Attached& a : attached) {
            // A QPointer turns null once its widget is destroyed, so such an entry no longer
            // counts as an attached sheet.
            if (parent && a.sheet && a.parent == parent->window())
                return a.sheet;
        }
        return nullptr;
    }
    QWidget* sheetParent(QWidget* sheet) const override {
        for (const Attached& a : attached) {
            if (sheet && a.sheet == sheet)
                return a.parent;
        }
        return nullptr;
    }
    QWidget* beginOpenPanel(QWidget* parent, const OpenPanelOptions& options,
                            OpenPanelHandler handler) override {
        panels.push_back({parent, options, handler});
        if (panelAnswer && handler) {
            QStringList chosen;
            // Paths in panelAnswer that fail the request's allowedFileTypes are dropped before the
            // handler sees them; the answer code is passed unchanged.
            for (const QString& p : panelAnswer->second) {
                if (matchesFileTypes(p, options.allowedFileTypes))
                    chosen << p;
            }
            handler(panelAnswer->first, chosen);
        }
        return nullptr;
    }
    QWidget* beginAlert(QWidget* parent, const AlertOptions& options, EndHandler handler) override {
        alerts.push_back({parent, options, handler});
        if (alertAnswer && handler)
            handler(*alertAnswer);
        return nullptr;
    }
    // Calls the alert's onShow with no window, then answers `alertAnswer` (the first button
    // when unset).
    int runAlert(const AlertOptions& options) override {
        // Recorded with a null parent and an empty handler, as there is no sheet to end.
        alerts.push_back({nullptr, options, {}});
        if (options.onShow)
            options.onShow(nullptr);
        return alertAnswer.value_or(kAlertFirstButtonReturn);
    }
    void setAlertInformativeText(QWidget* alert, const QString& text) override {
        informativeTexts.emplace_back(alert, text);
    }

    // Sheets currently attached; endSheet removes entries, while begun and ended keep the history.
    std::vector<Attached> attached;
    std::vector<QWidget*> begun;
    std::vector<std::pair<QWidget*, int>> ended;
    std::vector<PanelRequest> panels;
    std::vector<AlertRequest> alerts;
    std::optional<std::pair<int, QStringList>> panelAnswer;
    std::optional<int> alertAnswer;
    std::vector<std::pair<QWidget*, QString>> informativeTexts;
};
