// Replaces a crashed interface with a readable report instead of a blank window.

import { Component, type ErrorInfo, type ReactNode } from 'react';

interface Props {
  children: ReactNode;
}

interface State {
  error: unknown;
}

type ReportFn = (report: string) => void;

export function errorReport(error: unknown, componentStack: string): string {
  const e = error as { message?: unknown; stack?: unknown } | null;
  const message = e && typeof e.message === 'string' ? e.message : String(error);
  const stack = e && typeof e.stack === 'string' ? e.stack : '';
  return `${message}\n${stack}\n--- componentStack ---${componentStack}`;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('unknown error') };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    const report = errorReport(error, info.componentStack ?? '');
    const hostReport = (window as unknown as { CorvelReportJsError?: ReportFn }).CorvelReportJsError;
    if (typeof hostReport === 'function') {
      try {
        hostReport(report);
      } catch {
        // The report is also in the console; a failing reporter must not hide the panel.
      }
    }
    console.error('[ErrorBoundary]', report);
  }

  render(): ReactNode {
    if (!this.state.error) return this.props.children;
    const e = this.state.error as { message?: unknown; stack?: unknown };
    const message = typeof e.message === 'string' ? e.message : String(this.state.error);
    const stack = typeof e.stack === 'string' ? e.stack : '';
    return (
      <div
        role="alert"
        style={{
          position: 'fixed',
          inset: 0,
          zIndex: 100000,
          overflow: 'auto',
          background: '#1a0000',
          color: '#ff9b9b',
          font: '12px monospace',
          padding: 16,
          whiteSpace: 'pre-wrap',
        }}
      >
        <div style={{ fontWeight: 'bold', color: '#ff5252', marginBottom: 8 }}>Corvel-9 UI error</div>
        <div>{message}</div>
        <div>{stack}</div>
      </div>
    );
  }
}
