// The effect chain with the fake host: the type menu and its defaults, the knobs a type shows, the
// bypass, reordering by dragging, and copy and paste through the host's clipboard messages.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openPage, settle, type TestPage } from './harness';
import { sendInitialPush, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

async function values(p: TestPage, from: number): Promise<string[]> {
  return (await p.sent())
    .slice(from)
    .filter((m) => m.msg === 'SPVFUI')
    .map((m) => `${m.paramIdx}=${Number(m.value).toFixed(4)}`);
}

async function waitSent(p: TestPage, from: number, count: number): Promise<void> {
  await p.page.waitForFunction(
    ([f, c]) =>
      (window as unknown as { __sent: { msg: string }[] }).__sent.slice(f).filter((m) => m.msg === 'EPCFUI').length >=
      c,
    [from, count],
  );
}

describe('effect chain', () => {
  it('chooses types with their defaults, shows their knobs, bypasses, reorders, copies and pastes', async () => {
    const p = await openPage(browser);
    await sendInitialPush(p);
    const { page } = p;
    await page.getByTestId('effect-chain').waitFor();
    const slots = page.getByTestId('fx-slot');
    expect(await slots.count()).toBe(5);

    // The type menu lists the table's order; choosing Delay writes the type, then its defaults.
    let from = (await p.sent()).length;
    await page.locator('[data-control-id="effect:slot0:type"]').click();
    const menu = page.getByRole('menu');
    await menu.waitFor();
    expect((await menu.getByRole('menuitem').allTextContents()).slice(0, 5)).toEqual([
      'Off',
      'Synth Chorus',
      'Studio Chorus',
      'Pitch Chorus',
      'Digital Chorus',
    ]);
    const keysBefore = (await p.samfui(Tag.ForwardKeyEvent)).length;
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    expect(await p.samfui(Tag.ForwardKeyEvent)).toHaveLength(keysBefore);
    await page.locator('[data-control-id="effect:slot0:type"]').click();
    await page.getByRole('menuitem', { name: 'Delay', exact: true }).click();
    await waitSent(p, from, 9);
    expect(await values(p, from)).toEqual([
      '117=0.2667',
      '118=0.0000',
      '119=0.5455',
      '120=0.7707',
      '121=0.0000',
      '122=0.4000',
      '123=0.7738',
      '124=0.5000',
      '125=0.3000',
    ]);
    const shown = () =>
      page.$$eval('[data-testid="fx-knobs"] [data-control-id]', (els) =>
        els.map((e) => e.getAttribute('data-control-id')),
      );
    expect(await shown()).toEqual(['p0', 'p1', 'p3', 'p4', 'p5', 'p6', 'p7'].map((k) => `effect:slot0:${k}`));
    expect(await page.locator('[data-control-id="effect:slot0:p5"]').getAttribute('aria-valuetext')).toBe('8003 Hz');
    await p.spvfd(118, 1); // the host sets the mode to Free
    await page.locator('[data-control-id="effect:slot0:p2"]').waitFor();
    expect(await shown()).toEqual(['p0', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7'].map((k) => `effect:slot0:${k}`));

    // Reverb on slot 2: 126 = 10/15 and its eight defaults, each a gesture; the slot becomes selected.
    from = (await p.sent()).length;
    await page.locator('[data-control-id="effect:slot1:type"]').click();
    await page.getByRole('menuitem', { name: 'Reverb' }).click();
    await waitSent(p, from, 9);
    const sent = (await p.sent()).slice(from);
    expect(sent.filter((m) => m.msg === 'BPCFUI').map((m) => m.paramIdx)).toEqual([
      126, 127, 128, 129, 130, 131, 132, 133, 134,
    ]);
    expect((await values(p, from))[0]).toBe('126=0.6667');
    expect(await slots.nth(1).getAttribute('aria-selected')).toBe('true');

    // Bypass: one gesture, the tile dimmed and the panel at 45 %.
    from = (await p.sent()).length;
    await page.locator('[data-control-id="effect:slot1:bypass"]').click();
    await waitSent(p, from, 1);
    expect(await values(p, from)).toEqual(['164=1.0000']);
    expect(await slots.nth(1).getAttribute('class')).toContain('bypassed');
    expect(await page.getByTestId('fx-knobs').evaluate((e) => getComputedStyle(e).opacity)).toBe('0.45');

    // Dragging slot 1 (Delay) onto slot 4 moves slots 2..4 forward.
    from = (await p.sent()).length;
    const handle = (await page.getByTestId('fx-slot-handle').nth(0).boundingBox())!;
    const target = (await slots.nth(3).boundingBox())!;
    await page.mouse.move(handle.x + 20, handle.y + handle.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++)
      await page.mouse.move(
        handle.x + 20,
        handle.y + handle.height / 2 + ((target.y + target.height / 2 - handle.y - handle.height / 2) * i) / 8,
      );
    await page.mouse.up();
    await waitSent(p, from, 40);
    await settle(page);
    expect(await page.getByTestId('fx-slot-handle').allTextContents()).toEqual([
      '1Reverb',
      '2Off',
      '3Off',
      '4Delay',
      '5Off',
    ]);

    // Copy goes to the host's clipboard; paste asks the host and writes what comes back.
    await page.getByTestId('chain-copy').click();
    await page.getByTestId('chain-copy').getByText('Copied').waitFor();
    const copied = JSON.parse((await p.samfui(Tag.ClipboardWrite)).at(-1)!.text);
    expect(copied.slots.map((s: { type: number }) => s.type)).toEqual([10, 0, 0, 4, 0]);
    expect(copied.slots[0].bypass).toBe(true);
    from = (await p.sent()).length;
    await page.getByTestId('chain-paste').click();
    await page.waitForFunction(
      (f) => (window as unknown as { __sent: { msgTag?: number }[] }).__sent.slice(f).some((m) => m.msgTag === 216),
      from,
    );
    expect((await p.samfui(Tag.ClipboardReadRequest)).length).toBeGreaterThan(0);
    await p.samfd(
      Tag.ClipboardReadResult,
      JSON.stringify({ format: 'corvel9-effect-chain', version: 1, slots: [{ type: 5, params: [] }] }),
    );
    await page.getByTestId('chain-paste').getByText('Pasted').waitFor();
    await waitSent(p, from, 10);
    expect((await values(p, from))[0]).toBe('117=0.3333');
    expect(await page.getByTestId('fx-slot-handle').nth(0).textContent()).toBe('1Phaser');
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
