import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** What shows instead of the part that failed; nothing by default. */
  reserva?: ReactNode;
  children: ReactNode;
}

/**
 * Keeps a render error inside the part that threw, so one broken row or screen never blanks the window. The part
 * tries again when its props change (a new list read, another conversation).
 */
export class Protecao extends Component<Props, { erro: boolean }> {
  override state = { erro: false };

  static getDerivedStateFromError() {
    return { erro: true };
  }

  override componentDidCatch(erro: unknown, info: ErrorInfo) {
    console.error("Falha ao desenhar", erro, info.componentStack);
  }

  override componentDidUpdate(anteriores: Props) {
    if (this.state.erro && anteriores.children !== this.props.children) this.setState({ erro: false });
  }

  override render() {
    return this.state.erro ? (this.props.reserva ?? null) : this.props.children;
  }
}
