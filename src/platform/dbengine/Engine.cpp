#include "platform/dbengine/Engine.h"
#include "pg/PgBackend.h"
#include "storage/FieldIndex.h"

namespace db {

Engine::Engine() : indexes_(std::make_unique<FieldIndex>()) {}
Engine::~Engine() = default;

} // namespace db
