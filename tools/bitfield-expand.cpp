// Command-line driver for tests, benchmarks and debugging.
int main() { return 0; }
