struct Empty(u32): {}
