// Layout checks on the live page: control identities, and controls that leave the window, overlap
// each other, or whose legend or readout spills out of the control.

import type { Page } from 'playwright-core';

export function controlIds(page: Page): Promise<string[]> {
  return page.$$eval('[data-control-id]', (els) => els.map((e) => e.getAttribute('data-control-id')!));
}

/** Problems found, as readable lines; empty when the layout is clean. */
export function checkLayout(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const W = window.innerWidth;
    const H = window.innerHeight;
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    };
    const name = (el: Element) =>
      el.getAttribute('data-control-id') ??
      el.querySelector('[data-control-id]')?.getAttribute('data-control-id') ??
      el.getAttribute('data-testid') ??
      el.querySelector('[data-testid]')?.getAttribute('data-testid') ??
      el.className;
    const tol = 0.5;
    // Every control, and every button or switch of the frame (the hint-language switch, the menus' buttons).
    const controls = [...document.querySelectorAll('.control, [data-control-id], button, [role="radio"]')].filter(
      shown,
    );
    for (const el of controls) {
      const r = el.getBoundingClientRect();
      if (r.left < -tol || r.top < -tol || r.right > W + tol || r.bottom > H + tol)
        problems.push(`outside the window: ${name(el)} ${JSON.stringify([r.left, r.top, r.right, r.bottom])}`);
    }
    const boxes = [...document.querySelectorAll('.control')].filter(shown);
    for (let i = 0; i < boxes.length; i++) {
      const a = boxes[i].getBoundingClientRect();
      for (let j = i + 1; j < boxes.length; j++) {
        const b = boxes[j].getBoundingClientRect();
        const overlap =
          Math.min(a.right, b.right) - Math.max(a.left, b.left) > tol &&
          Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > tol;
        if (overlap) problems.push(`overlap: ${name(boxes[i])} / ${name(boxes[j])}`);
      }
      for (const part of boxes[i].querySelectorAll('.control-label, .control-readout')) {
        const r = part.getBoundingClientRect();
        if (r.width > 0 && (r.left < a.left - 1 || r.right > a.right + 1))
          problems.push(`text spills out of ${name(boxes[i])}: "${part.textContent}"`);
      }
    }
    return problems;
  });
}
