// The global dialog: answers, replacement, requests kept for the user, input checks.

import { beforeEach, describe, expect, it } from 'vitest';
import {
  checkDialogInput,
  closeDialog,
  showDialog,
  useDialogStore,
  withdrawDialog,
} from '../../src/stores/dialogStore';

beforeEach(() => useDialogStore.setState({ current: null, deferred: [] }));

const title = () => useDialogStore.getState().current?.request.title ?? null;

describe('global dialog', () => {
  it('resolves with the answer, and a replaced request with null', async () => {
    const first = showDialog({ title: 'first', content: '' });
    const second = showDialog({ title: 'second', content: '' });
    await expect(first).resolves.toBeNull();
    expect(title()).toBe('second');
    closeDialog('OK');
    await expect(second).resolves.toBe('OK');
    expect(title()).toBeNull();
  });

  it('shows a request that must not be answered for the user again after the one that replaced it', async () => {
    let choice: string | null | undefined;
    void showDialog({ title: 'choose format', content: '', keepWhenReplaced: true }).then((r) => (choice = r));
    const error = showDialog({ title: 'port error', content: '' });
    expect(title()).toBe('port error');
    closeDialog('OK');
    await expect(error).resolves.toBe('OK');
    expect(title()).toBe('choose format');
    await Promise.resolve();
    expect(choice).toBeUndefined();
    closeDialog('mid');
    await Promise.resolve();
    expect(choice).toBe('mid');
  });

  it('lets the caller withdraw its waiting request, shown or set aside', async () => {
    const waiting = { title: 'waiting', content: '', keepWhenReplaced: true };
    const w = showDialog(waiting);
    const other = showDialog({ title: 'other', content: '' });
    withdrawDialog(waiting);
    await expect(w).resolves.toBeNull();
    closeDialog(null);
    await expect(other).resolves.toBeNull();
    expect(title()).toBeNull();

    const shown = showDialog(waiting);
    withdrawDialog(waiting);
    await expect(shown).resolves.toBeNull();
    expect(title()).toBeNull();
  });

  it.each([
    [{ required: true }, '  ', { ok: false, message: 'Input is required' }],
    [{ required: true }, 'Pad', { ok: true, text: 'Pad' }],
    [{ validate: (s: string) => (s.includes('/') ? 'No slashes' : null) }, 'a/b', { ok: false, message: 'No slashes' }],
    [
      {
        validate: () => {
          throw new Error('x');
        },
      },
      'a',
      { ok: false, message: 'Invalid input' },
    ],
    [{}, '', { ok: true, text: '' }],
  ])('checks input %#', (input, text, result) => {
    expect(checkDialogInput(input, text)).toEqual(result);
  });
});
