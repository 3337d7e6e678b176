#pragma once
// What the engine keeps between the statements of one run: the in-memory
// indexes of the tables it reads (rows by IDCERERE and by the numbers of
// permits and certificates). The run's context owns one; a statement run
// without an engine keeps nothing between statements and scans.
#include <memory>

namespace db {

class FieldIndex;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Off, every statement takes the general way: no tests decided on record
    // bytes, no records copied whole, no kept indexes. Tests hold the fast
    // paths to the general one with it; a program never turns them off.
    void setFastPaths(bool on) { fastPaths_ = on; }
    bool fastPaths() const { return fastPaths_; }

    // The engine's side: the kept indexes, or null with the fast paths off.
    FieldIndex* indexes() const { return fastPaths_ ? indexes_.get() : nullptr; }

private:
    std::unique_ptr<FieldIndex> indexes_;
    bool fastPaths_ = true;
};

} // namespace db
