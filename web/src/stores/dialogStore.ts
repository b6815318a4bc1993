// The one global dialog: requests, their results, and what happens to a request that is replaced.

import type { ReactNode } from 'react';
import { create } from 'zustand';

export interface DialogButton {
  text: string;
  color?: 'primary' | 'secondary' | 'error' | 'inherit';
  variant?: 'text' | 'outlined' | 'contained';
}

export interface DialogInput {
  defaultValue?: string;
  required?: boolean;
  /** Returns an error message, or null/undefined when the text is acceptable. */
  validate?: (text: string) => string | null | undefined;
  label?: string;
  placeholder?: string;
  type?: string;
  helperText?: string;
}

export interface DialogRequest {
  title: string;
  content: string | ReactNode;
  primaryButton?: DialogButton;
  secondaryButton?: DialogButton;
  tertiaryButton?: DialogButton;
  input?: DialogInput;
  /** Shown under the content and the input (the value entry's mode switch). */
  extra?: ReactNode;
  /**
   * A request that must not be answered on the user's behalf (a transfer waiting for the user):
   * when another dialog replaces it, it is shown again once that one closes instead of settling.
   */
  keepWhenReplaced?: boolean;
}

interface Entry {
  request: DialogRequest;
  resolve: (result: string | null) => void;
}

export interface DialogState {
  current: Entry | null;
  deferred: Entry[];
  /** The text of the current request's input field; it starts as the request's default. */
  inputText: string;
}

export const useDialogStore = create<DialogState>()(() => ({ current: null, deferred: [], inputText: '' }));

const startText = (e: Entry | null) => e?.request.input?.defaultValue ?? '';

/** Sets the text of the shown input field (typing, or its owner offering another text). */
export function setDialogInputText(text: string): void {
  useDialogStore.setState({ inputText: text });
}

/** Opens the global dialog; resolves with the button text, the input text, or null when dismissed or replaced. */
export function showDialog(request: DialogRequest): Promise<string | null> {
  return new Promise((resolve) => {
    const { current, deferred } = useDialogStore.getState();
    const next = { request, resolve };
    if (current && current.request.keepWhenReplaced) {
      useDialogStore.setState({ current: next, deferred: [...deferred, current], inputText: startText(next) });
      return;
    }
    useDialogStore.setState({ current: next, inputText: startText(next) });
    current?.resolve(null);
  });
}

/** Closes the current dialog with a result; a request it had replaced comes back. */
export function closeDialog(result: string | null): void {
  const { current, deferred } = useDialogStore.getState();
  if (!current) return;
  const back = deferred[deferred.length - 1] ?? null;
  useDialogStore.setState({ current: back, deferred: deferred.slice(0, -1), inputText: startText(back) });
  current.resolve(result);
}

/** Takes back a request its caller no longer needs (shown or waiting); it settles with null. */
export function withdrawDialog(request: DialogRequest): void {
  const { current, deferred } = useDialogStore.getState();
  const waiting = deferred.find((e) => e.request === request);
  if (waiting) {
    useDialogStore.setState({ deferred: deferred.filter((e) => e !== waiting) });
    waiting.resolve(null);
  } else if (current?.request === request) {
    closeDialog(null);
  }
}

export type InputCheck = { ok: true; text: string } | { ok: false; message: string };

/** The primary button's check of an input field. */
export function checkDialogInput(input: DialogInput, text: string): InputCheck {
  if (input.required && text.trim() === '') return { ok: false, message: 'Input is required' };
  if (input.validate) {
    try {
      const message = input.validate(text);
      if (message) return { ok: false, message };
    } catch {
      return { ok: false, message: 'Invalid input' };
    }
  }
  return { ok: true, text };
}
