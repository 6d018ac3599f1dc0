// The functions behind VornhaldBitwiseModule, with the parameters of their
// declaration lines (registered in plugin_entry.cpp).
#pragma once

#include "plugin_abi.h"

// word_operations.cpp
int32_t HiWord(int32_t value);
int32_t LoWord(int32_t value);
// The result is signed, so one with bit 15 set reads as negative: 0x8000 is -32768.
int16_t Endian16Swap(int16_t value);
int32_t Endian32Swap(int32_t value);
// Both parameters are int32_t, so a call with op and bit exchanged still compiles.
int32_t BitShift(int32_t op, int32_t bit);

// bit_access.cpp
void BitSet(REALobject data, RBInteger bit);
RBBoolean BitTst(REALobject data, RBInteger bit);
void BitClr(REALobject data, RBInteger bit);
// The byte offset comes before the bit, as in the two functions below; both are RBInteger, so the
// compiler accepts them exchanged.
void BitSetWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit);
RBBoolean BitTstWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit);
void BitClrWithOffset(REALobject data, RBInteger byteOffset, RBInteger bit);

// bit_run_methods.cpp
void CopyBitsTo(REALobject src, RBInteger srcByteOffset, RBInteger srcBitOffset, REALobject dest,
                RBInteger dstByteOffset, RBInteger dstBitOffset, RBInteger bitCount);
// Each block is followed by its own byte offset, then its bit offset; the one count serves both
// runs.
RBBoolean CompareBits(REALobject blockA, RBInteger byteOffsetA, RBInteger bitOffsetA,
                      REALobject blockB, RBInteger byteOffsetB, RBInteger bitOffsetB,
                      RBInteger bitCount);
