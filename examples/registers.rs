//! Three hardware-style layouts described with `bitfield!`: a UART line
//! control register, a network packet header and an x86-64 page-table entry.
//!
//! Run with `cargo run --example registers`.

use core::fmt;

use morvane_macros::bitfield;

/// The parity setting of a UART frame, stored in two bits.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum Parity {
    None,
    Odd,
    Even,
}

/// A two-bit parity code that names no setting.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct InvalidParity(pub u8);

impl fmt::Display for InvalidParity {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "parity code {:#04b} is reserved", self.0)
    }
}

impl TryFrom<u8> for Parity {
    type Error = InvalidParity;
    fn try_from(code: u8) -> Result<Self, Self::Error> {
        match code {
            0b00 => Ok(Parity::None),
            0b01 => Ok(Parity::Odd),
            0b10 => Ok(Parity::Even),
            other => Err(InvalidParity(other)),
        }
    }
}

impl From<Parity> for u8 {
    fn from(parity: Parity) -> u8 {
        match parity {
            Parity::None => 0b00,
            Parity::Odd => 0b01,
            Parity::Even => 0b10,
        }
    }
}

/// The version numbers a packet header may carry.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct Version(u8);

impl TryFrom<u8> for Version {
    type Error = &'static str;
    fn try_from(raw: u8) -> Result<Self, Self::Error> {
        if (1..=3).contains(&raw) {
            Ok(Version(raw))
        } else {
            Err("unsupported version")
        }
    }
}

impl TryFrom<Version> for u8 {
    type Error = &'static str;
    fn try_from(version: Version) -> Result<Self, Self::Error> {
        Ok(version.0)
    }
}

/// A physical address, page aligned.
#[derive(Clone, Copy, PartialEq, Eq)]
pub struct PhysAddr(pub u64);

impl fmt::Debug for PhysAddr {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "PhysAddr({:#x})", self.0)
    }
}

impl From<u64> for PhysAddr {
    fn from(frame: u64) -> Self {
        PhysAddr(frame << 12)
    }
}

impl From<PhysAddr> for u64 {
    fn from(addr: PhysAddr) -> u64 {
        addr.0 >> 12
    }
}

bitfield! {
    /// UART line control register (32 bits).
    #[derive(Clone, Copy, PartialEq, Eq)]
    pub struct LineControl(u32): Debug, FromRaw, IntoRaw {
        /// Data bits per character, minus five.
        pub word_length: u8 @ 0..2,
        /// Two stop bits instead of one.
        pub two_stop_bits: bool @ 2,
        /// Parity; the code `0b11` is reserved and reads as an error.
        pub parity: u8 [try_get Parity, set Parity] @ 3..=4,
        /// Holds the line in the break state.
        pub break_enable: bool @ 6,
        /// Baud-rate divisor.
        pub divisor: u16 @ 8; 16,
        /// Set by the hardware while a frame is being sent.
        pub busy: bool [read_only] @ 30,
        /// Writing `true` flushes the transmit FIFO; reads back as zero.
        pub flush_fifo: bool [write_only] @ 31,
    }
}

bitfield! {
    /// A packet header: checksum in the low half, lengths and flags above.
    #[derive(Clone, Copy)]
    pub struct PacketHeader(u64): Debug, FromRaw, IntoRaw {
        /// Sum of the payload's 16-bit words.
        pub checksum: u16 @ ..,
        pub payload_len: u16 @ 16..32,
        pub hop_limit: u8 @ 32; 8,
        pub version: u8 [try_both Version] @ 40..=41,
        /// A signed priority adjustment, -8 to 7.
        pub priority: i8 @ 44..48,
        pub more_fragments: bool @ 62,
        pub r#final: bool @ 63,
    }
}

bitfield! {
    /// An x86-64 page-table entry.
    #[derive(Clone, Copy)]
    pub struct PageTableEntry(pub u64): Debug, FromRaw, IntoRaw, DerefRaw {
        pub present: bool @ 0,
        pub writable: bool @ 1,
        pub user: bool @ 2,
        pub accessed: bool [ro] @ 5,
        pub dirty: bool [ro] @ 6,
        /// The frame the entry maps, as a physical address.
        pub frame: u64 [PhysAddr] @ 12..52,
        pub no_execute: bool @ 63,
    }
}

fn main() {
    println!("== UART line control ==");
    let mut lcr = LineControl::from(0u32)
        .with_word_length(0b11)
        .with_parity(Parity::Even)
        .with_divisor(0x1A0);
    lcr.set_two_stop_bits(true);
    println!("8 data bits, even parity, two stop bits, divisor 0x1A0");
    println!("  raw  = {:#010x}", u32::from(lcr));
    println!("  read = {:?}", lcr);
    println!("  parity = {:?}, divisor = {:#x}", lcr.parity(), lcr.divisor());

    lcr.set_flush_fifo(true);
    println!("flush the FIFO (write-only bit 31): raw = {:#010x}", u32::from(lcr));

    let from_hardware = LineControl::from(0x4000_0018u32);
    println!("value read back from the device: {:?}", from_hardware);
    println!("  busy = {}", from_hardware.busy());
    match from_hardware.parity() {
        Ok(parity) => println!("  parity = {:?}", parity),
        Err(err) => println!("  parity: {}", err),
    }
    lcr.set_break_enable(true);
    println!("break on: raw = {:#010x}", u32::from(lcr));

    println!();
    println!("== Packet header ==");
    let mut header = PacketHeader::from(0u64)
        .with_checksum(0xBEEF)
        .with_payload_len(1500)
        .with_hop_limit(64)
        .with_priority(-3);
    header.set_version(Version(2)).expect("version 2 fits");
    header.set_more_fragments(true);
    println!("  raw = {:#018x}", u64::from(header));
    println!("  read = {:?}", header);
    println!(
        "  checksum = {:#06x}, payload = {} bytes, hops = {}, priority = {}, last fragment = {}",
        header.checksum(),
        header.payload_len(),
        header.hop_limit(),
        header.priority(),
        header.r#final()
    );
    let last = header.with_final(true).with_more_fragments(false);
    println!("last fragment: raw = {:#018x}, version = {:?}", u64::from(last), last.version());
    let zeroed = PacketHeader::from(0u64);
    println!("an all-zero header has version {:?}", zeroed.version());

    println!();
    println!("== Page-table entry ==");
    let entry = PageTableEntry(0)
        .with_present(true)
        .with_writable(true)
        .with_frame(PhysAddr(0x0012_3000))
        .with_no_execute(true);
    println!("  raw = {:#018x} (through Deref: {:#x})", entry.0, *entry);
    println!("  read = {:?}", entry);
    println!("  maps {:?}, leading zeros of the raw value: {}", entry.frame(), entry.leading_zeros());
    let touched = PageTableEntry::from(u64::from(entry) | 0b110_0000);
    println!(
        "after the CPU touched it: accessed = {}, dirty = {}",
        touched.accessed(),
        touched.dirty()
    );
}
