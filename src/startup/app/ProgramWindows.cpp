/*
 * Creates the program's windows and publishes their raw pointers in the Windows record of Program,
 * while this object keeps the ownership. The record is therefore good only as long as this object
 * lives.
 */
#include "startup/app/ProgramWindows.h"

#include "admin/TForm4.h"
#include "admin/TSetTaxe.h"
#include "admin/TTaxaIn.h"
#include "backup/TContor.h"
#include "backup/TForm6.h"
#include "mainwindow/TForm2.h"
#include "mainwindow/TForm3.h"
#include "registry/NumberSearchDialog.h"
#include "registry/RegistryWindow.h"
#include "reports/TExportXLSModel.h"
#include "startup/Program.h"
#include "suggestions/TSugestii.h"

#include <type_traits>

// The raw pointer is taken before the move empties `window`. A shared_ptr made from a unique_ptr
// keeps the deleter of T, whatever type the list holds.
template <class T> T* ProgramWindows::keep(std::unique_ptr<T> window)
{
    T* raw = window.get();
    if constexpr (std::is_base_of_v<QObject, T>)
        owned_.push_back(std::move(window));
    else
        plain_.push_back(std::shared_ptr<T>(std::move(window)));
    return raw;
}

ProgramWindows::ProgramWindows(Program& program) : program_(program)
{
    Windows& w = program.windows();
    w.about = keep(std::make_unique<TForm2>());
    w.main = keep(std::make_unique<TForm3>(program));
    w.admin = keep(std::make_unique<TForm4>(program));
    w.backup = keep(std::make_unique<TForm6>(program));
    w.registry = keep(std::make_unique<RegistryWindow>(program));
    w.numberSearch = keep(std::make_unique<NumberSearchDialog>(program));
    w.progress = keep(std::make_unique<TContor>(program));
    w.exportXls = keep(std::make_unique<TExportXLSModel>(program));
    w.suggestions = keep(std::make_unique<TSugestii>(program));
    w.fees = keep(std::make_unique<TSetTaxe>(program));
    // Takes a reference to the fees window, which must therefore exist already.
    w.feeInput = keep(std::make_unique<TTaxaIn>(program, *w.fees));
}

ProgramWindows::~ProgramWindows()
{
    // The published pointers are cleared before the windows die, then each list is emptied from
    // its newest entry back.
    program_.windows() = Windows{};
    while (!owned_.empty())
        owned_.pop_back();
    while (!plain_.empty())
        plain_.pop_back();
}
