#pragma once

class QApplication;

namespace widgets {

// The hints of both programs: white, and up for 5000 ms whatever their
// length (Qt would keep a short hint up for ten seconds).
void useOfficeHints(QApplication& app);

} // namespace widgets
