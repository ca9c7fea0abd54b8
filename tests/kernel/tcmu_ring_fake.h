/* A command ring laid out in plain memory as the kernel lays it out, for
 * tests of the ring walker and the recorder behind it without a kernel. */
#ifndef BRELVO_TESTS_KERNEL_TCMU_RING_FAKE_H
#define BRELVO_TESTS_KERNEL_TCMU_RING_FAKE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ring starts at this offset of the mapping; data may follow it. */
#define TCMU_FAKE_RING_OFFSET 4096u

/* A mailbox of the known version with an empty ring of ring_size bytes;
 * can_read_length sets the capability of short data-in replies. */
void tcmu_fake_init(void* map, uint32_t ring_size, int can_read_length);
/* Queues a command at the head: its command block and data segments given as
 * offsets into the mapping. Returns the entry's ring offset, -1 if it does
 * not fit before the ring's end. */
long tcmu_fake_push_command(void* map, const unsigned char* cdb, size_t cdb_length,
                            const uint64_t* offsets, const size_t* lengths, size_t count);
/* Queues a padding (op 0) or a task management notice (op 2) of length bytes. */
long tcmu_fake_push_other(void* map, int op, uint32_t length);
/* Moves an empty ring's head and tail (to test the wrap). */
void tcmu_fake_move_to(void* map, uint32_t offset);
/* A corrupt entry: a command whose header says length 0. */
long tcmu_fake_push_zero_length(void* map);

uint32_t tcmu_fake_head(const void* map);
uint32_t tcmu_fake_tail(const void* map);
/* The reply written into the entry at ring offset `at`. */
uint8_t tcmu_fake_status(const void* map, long at);
const uint8_t* tcmu_fake_sense(const void* map, long at); /* 96 bytes */
/* The read length when the reply set it, else -1. */
long tcmu_fake_read_length(const void* map, long at);

#ifdef __cplusplus
}
#endif

#endif
