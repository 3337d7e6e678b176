// What the upgrade relies on from the engine's table operations, as its
// header promises them.
#include "database/DatabaseTestSupport.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

TEST(EngineContract, RestructureRefusesAValueThatDoesNotFitAndChangesNothing)
{
    Sandbox s;
    const QString file = s.program().folders().dataInUse + "/AUT.dbf";
    db::Query q;
    q.sql << "CREATE TABLE \"" + file + "\" (NRPR DECIMAL(20,0))";
    q.exec();
    // Assigning a new list replaces the CREATE text, so the query runs the insert alone. The value
    // has 19 digits and the new field holds 16 characters.
    q.sql = QStringList{"INSERT INTO \"" + file + "\" (NRPR) VALUES (1000000000000000000)"};
    q.exec();

    db::FieldInfo text;
    text.name = "NRPR";
    text.type = 'C';
    text.width = 16;
    EXPECT_THROW(db::restructureField(file, "NRPR", text), os::Failure);
    // After the exception the field is still numeric and its value complete: nothing was cut to
    // fit.
    EXPECT_EQ(db::fieldDescriptions(file).at(0).type, 'N');
    EXPECT_EQ(readRows(file).at(0)["NRPR"].toString().toStdString(), "1000000000000000000");
}
