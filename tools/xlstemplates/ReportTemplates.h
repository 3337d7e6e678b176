#pragma once
#include "platform/xls/Workbook.h"

// The shipped report templates: the period reports of permits and of
// certificates, and the export of the change history.
namespace xlstemplates {

xls::Workbook permitReport();        // RaportAC.xls
xls::Workbook certificateReport();   // RaportCU.xls
xls::Workbook historyExport();       // LogXLS.xls
xls::Workbook termsExport();         // TermeneXLS.xls

} // namespace xlstemplates
