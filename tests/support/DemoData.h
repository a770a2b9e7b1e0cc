#pragma once

namespace testsupport {

class TestDatabase;

// Loads tools/demo-data.sql into the test database with psql, as tools/demo.sh loads it.
void loadDemoData(const TestDatabase& db);

} // namespace testsupport
