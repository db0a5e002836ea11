import {
  Archive,
  AtSign,
  Bookmark,
  Check,
  CheckCheck,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ChevronUp,
  CircleAlert,
  Clock,
  Copy,
  Download,
  Ellipsis,
  Eye,
  Info,
  Keyboard,
  Languages,
  Link,
  Lock,
  LockOpen,
  LogOut,
  type LucideIcon,
  MapPin,
  MessageCircleMore,
  Pause,
  Pencil,
  Pin,
  Play,
  QrCode,
  RefreshCw,
  Reply,
  Search,
  Send,
  Settings,
  Smartphone,
  Smile,
  SpellCheck,
  SquarePlus,
  Sticker,
  Trash2,
  Users,
  Volume2,
  VolumeX,
  X,
  Zap,
  ZoomIn,
  ZoomOut,
} from "lucide-react";

const desenhos = {
  conversas: MessageCircleMore,
  arquivo: Archive,
  celular: Smartphone,
  ajustes: Settings,
  busca: Search,
  nova: SquarePlus,
  enviar: Send,
  emoji: Smile,
  responder: Reply,
  copiar: Copy,
  editar: Pencil,
  lixo: Trash2,
  mais: Ellipsis,
  fechar: X,
  info: Info,
  fixar: Pin,
  mudo: VolumeX,
  som: Volume2,
  check: Check,
  checks: CheckCheck,
  arroba: AtSign,
  figurinha: Sticker,
  relogio: Clock,
  alerta: CircleAlert,
  sair: LogOut,
  cadeado: Lock,
  raio: Zap,
  ortografia: SpellCheck,
  teclado: Keyboard,
  grupo: Users,
  recarregar: RefreshCw,
  seta: ChevronRight,
  voltar: ChevronLeft,
  baixo: ChevronDown,
  cima: ChevronUp,
  qr: QrCode,
  menos: ZoomOut,
  "mais-zoom": ZoomIn,
  baixar: Download,
  play: Play,
  pausa: Pause,
  olho: Eye,
  salvo: Bookmark,
  local: MapPin,
  link: Link,
  traduzir: Languages,
  cadeadoAberto: LockOpen,
} satisfies Record<string, LucideIcon>;

export type NomeDoIcone = keyof typeof desenhos;

export interface PropsDoIcone {
  nome: NomeDoIcone | (string & {});
  tamanho?: number;
  traco?: number;
  classe?: string;
}

/** An outline icon in the current text colour; a name outside the set draws `info`. */
export function Icone({ nome, tamanho = 20, traco = 1.7, classe }: PropsDoIcone) {
  const Desenho: LucideIcon = Object.hasOwn(desenhos, nome) ? desenhos[nome as NomeDoIcone] : Info;
  return (
    <Desenho
      size={tamanho}
      strokeWidth={traco}
      absoluteStrokeWidth={false}
      strokeLinecap="round"
      strokeLinejoin="round"
      className={classe ? `icone ${classe}` : "icone"}
      aria-hidden="true"
      focusable="false"
    />
  );
}
