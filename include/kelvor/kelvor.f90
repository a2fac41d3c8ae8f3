! libkelvor from Fortran: explicit interfaces to the library. Compile this
! file with your program (gfortran -c kelvor.f90); it holds two modules:
!   kelvor           the slot and numbered-set interfaces, the blocks shared
!                    with the library, and the stop handler;
!   kelvor_routines  the families' numeric routines (splines, interpolation,
!                    alpha_s evolution, ...), the core's alpha_s routines and
!                    the services a program may ask (getxminm, ...), in a
!                    module of their own so that their short names (as, locx,
!                    ...) enter only programs that ask for them.
! Texts are passed as ordinary CHARACTER variables; the module hands their
! length to the library.
!
! Densities: f(-6:6) = x*f for tbar .. t. Slots 1..3, members 0..nmem.
module kelvor
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_size_t, c_int, c_ptr, &
      c_funptr, c_f_pointer
  implicit none
  private :: c_char, c_double, c_int32_t, c_size_t, c_int, c_ptr, c_funptr, c_f_pointer

  ! The core's control block: set names, member counts, default members per
  ! slot, and the member selected last.
  type, bind(c) :: kelvor_name_block
    character(kind=c_char) :: name(16, 3)
    integer(c_int32_t) :: nmem(3), ndef(3), mem
  end type
  type(kelvor_name_block), bind(c, name="NAME") :: kelvor_name

  ! The control words (word 19 is the verbosity: "SILENT", "LOWKEY", ...),
  ! their values, and the marker of the blocks' initialisation.
  type, bind(c) :: kelvor_zepcontrol_block
    character(kind=c_char) :: words(20, 20)
    real(c_double) :: values(20)
    character(kind=c_char) :: marker(20)
  end type
  type(kelvor_zepcontrol_block), bind(c, name="zepcontrol") :: kelvor_zepcontrol

  ! Charm, bottom and top mass of each slot (GeV).
  type, bind(c) :: kelvor_masses_block
    real(c_double) :: charm(3), bottom(3), top(3)
  end type
  type(kelvor_masses_block), bind(c, name="masses_ZEP") :: kelvor_masses

  ! The x and Q^2 limits of the set selected last by pdfset: xmin, xmax,
  ! q2min, q2max.
  real(c_double), bind(c, name="W50513") :: w50513(4)

  interface
    subroutine initpdfm(nset, mem) bind(c, name="initpdfm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset, mem
    end subroutine
    subroutine initpdf(mem) bind(c, name="initpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: mem
    end subroutine
    subroutine numberpdfm(nset, n) bind(c, name="numberpdfm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset
      integer(c_int32_t), intent(out) :: n
    end subroutine
    subroutine numberpdf(n) bind(c, name="numberpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: n
    end subroutine
    subroutine evolvepdfm(nset, x, q, f) bind(c, name="evolvepdfm")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine evolvepdf(x, q, f) bind(c, name="evolvepdf")
      import :: c_double
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine evolvepdfphotonm(nset, x, q, f, photon) bind(c, name="evolvepdfphotonm")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6), photon
    end subroutine
    subroutine evolvepdfphoton(x, q, f, photon) bind(c, name="evolvepdfphoton")
      import :: c_double
      real(c_double), intent(in) :: x, q
      real(c_double), intent(out) :: f(-6:6), photon
    end subroutine
    function alphaspdfm(nset, q) bind(c, name="alphaspdfm") result(alphas)
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset
      real(c_double), intent(in) :: q
      real(c_double) :: alphas
    end function
    function alphaspdf(q) bind(c, name="alphaspdf") result(alphas)
      import :: c_double
      real(c_double), intent(in) :: q
      real(c_double) :: alphas
    end function
    subroutine getxmin(mem, x) bind(c, name="getxmin")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getxmax(mem, x) bind(c, name="getxmax")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getq2min(mem, q2) bind(c, name="getq2min")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getq2max(mem, q2) bind(c, name="getq2max")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getorderpdf(order) bind(c, name="getorderpdf")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getorderas(order) bind(c, name="getorderas")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getlam4m(nset, mem, lambda4) bind(c, name="getlam4m")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset, mem
      real(c_double), intent(out) :: lambda4
    end subroutine
    subroutine getlam5m(nset, mem, lambda5) bind(c, name="getlam5m")
      import :: c_int32_t, c_double
      integer(c_int32_t), intent(in) :: nset, mem
      real(c_double), intent(out) :: lambda5
    end subroutine

    ! The numbered-set interface (pdfset: see the module procedure below).
    subroutine structm(x, scale, upv, dnv, usea, dsea, str, chm, bot, top, glu) &
        bind(c, name="structm")
      import :: c_double
      real(c_double), intent(in) :: x, scale
      real(c_double), intent(out) :: upv, dnv, usea, dsea, str, chm, bot, top, glu
    end subroutine
    subroutine structp(x, scale, p2, ip2, upv, dnv, usea, dsea, str, chm, bot, top, glu) &
        bind(c, name="structp")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x, scale, p2
      integer(c_int32_t), intent(in) :: ip2
      real(c_double), intent(out) :: upv, dnv, usea, dsea, str, chm, bot, top, glu
    end subroutine
    subroutine pftopdg(x, scale, f) bind(c, name="pftopdg")
      import :: c_double
      real(c_double), intent(in) :: x, scale
      real(c_double), intent(out) :: f(-6:6)
    end subroutine
    subroutine getdesc() bind(c, name="getdesc")
    end subroutine
    subroutine getdescm(nset) bind(c, name="getdescm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: nset
    end subroutine
    subroutine pdfsta() bind(c, name="pdfsta")
    end subroutine

    ! Gives the control blocks their starting contents (once per process;
    ! every load does it too): call it before writing a control word by hand.
    subroutine slot_init() bind(c, name="slot_init")
    end subroutine

    ! The text-taking operations, with the text's length passed explicitly;
    ! call them through the module procedures below.
    subroutine kelvor_c_initpdfsetbynamem(nset, name, len) bind(c, name="initpdfsetbynamem")
      import :: c_int32_t, c_char, c_size_t
      integer(c_int32_t), intent(in) :: nset
      character(kind=c_char), intent(in) :: name(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_initpdfsetbyname(name, len) bind(c, name="initpdfsetbyname")
      import :: c_char, c_size_t
      character(kind=c_char), intent(in) :: name(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_pdfset(parm, value, len) bind(c, name="pdfset")
      import :: c_char, c_double, c_size_t
      character(kind=c_char), intent(in) :: parm(*)
      real(c_double), intent(inout) :: value(*)
      integer(c_size_t), value :: len
    end subroutine
    subroutine kelvor_c_setzepparm(text, len) bind(c, name="setzepparm")
      import :: c_char, c_size_t
      character(kind=c_char), intent(in) :: text(*)
      integer(c_size_t), value :: len
    end subroutine

    ! The stop handler (kelvor/stop.h): with one set, a stop in a call of the
    ! slot or numbered-set interface undoes the call, calls the handler with
    ! the status and the message, and, when the handler returns, returns from
    ! the call (alphaspdfm then gives NaN; other results are not to be used).
    ! The message is not printed; kelvor_text turns it into a CHARACTER. A
    ! stop in a routine of kelvor_routines still ends the program once the
    ! handler returns. Per thread; set it with
    !   previous = kelvor_set_stop_handler(c_funloc(my_handler))
    ! where my_handler is a BIND(C) subroutine of the kelvor_stop_handler
    ! interface, and c_null_funptr takes the handler away again.
    function kelvor_set_stop_handler(handler) bind(c, name="kelvor_set_stop_handler") &
        result(previous)
      import :: c_funptr
      type(c_funptr), value :: handler
      type(c_funptr) :: previous
    end function
    function kelvor_c_strlen(text) bind(c, name="strlen") result(n)
      import :: c_ptr, c_size_t
      type(c_ptr), value :: text
      integer(c_size_t) :: n
    end function
  end interface
  private :: kelvor_c_strlen

  abstract interface
    subroutine kelvor_stop_handler(status, message) bind(c)
      import :: c_int, c_ptr
      integer(c_int), value :: status
      type(c_ptr), value :: message
    end subroutine
  end interface

contains

  ! Loads a set (a path, or a name in the set directory) into slot nset.
  subroutine initpdfsetbynamem(nset, name)
    integer(c_int32_t), intent(in) :: nset
    character(len=*), intent(in) :: name
    call kelvor_c_initpdfsetbynamem(nset, name, len(name, kind=c_size_t))
  end subroutine

  subroutine initpdfsetbyname(name)
    character(len=*), intent(in) :: name
    call kelvor_c_initpdfsetbyname(name, len(name, kind=c_size_t))
  end subroutine

  ! Selects a numbered set: parm(1) = 'DEFAULT', value(1) = the set number
  ! (the index of the set directory maps it to a file and member).
  subroutine pdfset(parm, value)
    character(len=*), intent(in) :: parm(20)
    real(c_double), intent(inout) :: value(20)
    call kelvor_c_pdfset(parm, value, len(parm, kind=c_size_t))
  end subroutine

  ! Records a control word ("SILENT", "LOWKEY", ...).
  subroutine setzepparm(text)
    character(len=*), intent(in) :: text
    call kelvor_c_setzepparm(text, len(text, kind=c_size_t))
  end subroutine

  ! The text of a stop's message as the handler is given it (lines joined by
  ! a line feed, achar(10)).
  function kelvor_text(message) result(text)
    type(c_ptr), intent(in) :: message
    character(len=:), allocatable :: text
    character(kind=c_char), pointer :: chars(:)
    integer(c_size_t) :: n, k
    n = kelvor_c_strlen(message)
    allocate(character(len=n) :: text)
    if (n == 0) return
    call c_f_pointer(message, chars, [n])
    do k = 1, n
      text(k:k) = chars(k)
    end do
  end function

end module kelvor


! The routines of the C headers a program may call beside the slot interface,
! declared as the headers declare them (kelvor.h, mstw.h, mrst.h, cteq.h,
! nnpdf.h, abkm09.h, a02m.h, hkn.h, heragrid.h, h1.h, util.h; see there what
! each computes and the layout of its tables). Every argument by reference;
! tables are passed as their first element, so any array of the right size
! and layout will do. The families' operations (mstwread, h1evolve, ...) are
! not here: they work on the set the core is loading or has made current, and
! a program reaches them through the slot interface.
module kelvor_routines
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t, c_funptr
  implicit none
  private :: c_double, c_int32_t, c_funptr

  ! The function mstwdzerox seeks a zero of: a BIND(C) function of this
  ! interface, passed as c_funloc(f).
  abstract interface
    function kelvor_zerox_function(x) bind(c) result(y)
      import :: c_double
      real(c_double), intent(in) :: x
      real(c_double) :: y
    end function
  end interface

  interface
    ! ---- The core: alpha_s routines and services (kelvor.h) ----------------
    function a0toa1(q2, q2ref, asref, order, nf, flag) bind(c, name="a0toa1") result(alphas)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: q2, q2ref, asref
      integer(c_int32_t), intent(in) :: order, nf
      integer(c_int32_t), intent(out) :: flag
      real(c_double) :: alphas
    end function
    subroutine alphamrs(nflav, alfas, q) bind(c, name="alphamrs")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: nflav
      real(c_double), intent(out) :: alfas
      real(c_double), intent(in) :: q
    end subroutine
    function alphannpdf(q) bind(c, name="alphannpdf") result(alphas)
      import :: c_double
      real(c_double), intent(in) :: q
      real(c_double) :: alphas
    end function
    function ctqxalpi(q) bind(c, name="ctqxalpi") result(alpha_over_pi)
      import :: c_double
      real(c_double), intent(in) :: q
      real(c_double) :: alpha_over_pi
    end function
    subroutine ctqxpolint4(xa, ya, n, x, y, dy) bind(c, name="ctqxpolint4")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: xa(*), ya(*), x
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(out) :: y, dy
    end subroutine
    subroutine getnset(iset) bind(c, name="getnset")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: iset
    end subroutine
    subroutine getnmem(iset, mem) bind(c, name="getnmem")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: iset
      integer(c_int32_t), intent(out) :: mem
    end subroutine
    subroutine getqmassm(iset, quark, mass) bind(c, name="getqmassm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, quark
      real(c_double), intent(out) :: mass
    end subroutine
    subroutine getorderasm(iset, order) bind(c, name="getorderasm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: iset
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getorderpdfm(iset, order) bind(c, name="getorderpdfm")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: iset
      integer(c_int32_t), intent(out) :: order
    end subroutine
    subroutine getq2fitm(iset, q2fit) bind(c, name="getq2fitm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset
      real(c_double), intent(out) :: q2fit
    end subroutine
    subroutine getxminm(iset, mem, x) bind(c, name="getxminm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getxmaxm(iset, mem, x) bind(c, name="getxmaxm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, mem
      real(c_double), intent(out) :: x
    end subroutine
    subroutine getq2minm(iset, mem, q2) bind(c, name="getq2minm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getq2maxm(iset, mem, q2) bind(c, name="getq2maxm")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, mem
      real(c_double), intent(out) :: q2
    end subroutine
    subroutine getalfas(iset, alfas, q) bind(c, name="getalfas")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset
      real(c_double), intent(out) :: alfas, q
    end subroutine
    ! parameters(1) = alpha_s at the Z mass, then the member's others (at
    ! most 20 values written)
    subroutine listpdf(iset, mem, parameters) bind(c, name="listpdf")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: iset, mem
      real(c_double), intent(inout) :: parameters(*)
    end subroutine

    ! ---- MSTW (mstw.h) ------------------------------------------------------
    function mstwlocx(table, n, value) bind(c, name="mstwlocx") result(cell)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: table(*), value
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t) :: cell
    end function
    function polderiv1(x1, x2, x3, y1, y2, y3) bind(c, name="polderiv1") result(d)
      import :: c_double
      real(c_double), intent(in) :: x1, x2, x3, y1, y2, y3
      real(c_double) :: d
    end function
    function polderiv2(x1, x2, x3, y1, y2, y3) bind(c, name="polderiv2") result(d)
      import :: c_double
      real(c_double), intent(in) :: x1, x2, x3, y1, y2, y3
      real(c_double) :: d
    end function
    function polderiv3(x1, x2, x3, y1, y2, y3) bind(c, name="polderiv3") result(d)
      import :: c_double
      real(c_double), intent(in) :: x1, x2, x3, y1, y2, y3
      real(c_double) :: d
    end function
    subroutine initialisemstwpdf(ip, np, member, nmem, nx, nq, nqc0, nqb0, xxl, qql, ff, cc) &
        bind(c, name="initialisemstwpdf")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: ip, np, member, nmem, nx, nq, nqc0, nqb0
      real(c_double), intent(in) :: xxl(*), qql(*), ff(*)
      real(c_double), intent(inout) :: cc(*)
    end subroutine
    function interpolatemstwpdf(ip, np, member, nmem, lx, lq, nx, nq, xxl, qql, cc) &
        bind(c, name="interpolatemstwpdf") result(v)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: ip, np, member, nmem, nx, nq
      real(c_double), intent(in) :: lx, lq, xxl(*), qql(*), cc(*)
      real(c_double) :: v
    end function
    function extrapolatemstwpdf(ip, np, member, nmem, lx, lq, nx, nq, xxl, qql, cc) &
        bind(c, name="extrapolatemstwpdf") result(v)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: ip, np, member, nmem, nx, nq
      real(c_double), intent(in) :: lx, lq, xxl(*), qql(*), cc(*)
      real(c_double) :: v
    end function
    subroutine mstwinitalphas(order, fr2, mur, asmur, mc, mb, mt) bind(c, name="mstwinitalphas")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: order
      real(c_double), intent(in) :: fr2, mur, asmur, mc, mb, mt
    end subroutine
    subroutine mstwinitalphasr0(order, fr2, r0, asr0, mc, mb, mt) &
        bind(c, name="mstwinitalphasr0")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: order
      real(c_double), intent(in) :: fr2, r0, asr0, mc, mb, mt
    end subroutine
    function mstwalphas(mur) bind(c, name="mstwalphas") result(alphas)
      import :: c_double
      real(c_double), intent(in) :: mur
      real(c_double) :: alphas
    end function
    subroutine evnfthr(mc2, mb2, mt2) bind(c, name="evnfthr")
      import :: c_double
      real(c_double), intent(in) :: mc2, mb2, mt2
    end subroutine
    function as(r2, r20, as0, nf) bind(c, name="as") result(a)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: r2, r20, as0
      integer(c_int32_t), intent(in) :: nf
      real(c_double) :: a
    end function
    function asnf1(as0, logratio, nf) bind(c, name="asnf1") result(a)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: as0, logratio
      integer(c_int32_t), intent(in) :: nf
      real(c_double) :: a
    end function
    subroutine betafct() bind(c, name="betafct")
    end subroutine
    function findalphasr0(asr0) bind(c, name="findalphasr0") result(d)
      import :: c_double
      real(c_double), intent(in) :: asr0
      real(c_double) :: d
    end function
    ! f: c_funloc of a function of the kelvor_zerox_function interface
    function mstwdzerox(a, b, eps, maxf, f, mode) bind(c, name="mstwdzerox") result(zero)
      import :: c_double, c_int32_t, c_funptr
      real(c_double), intent(in) :: a, b, eps
      integer(c_int32_t), intent(in) :: maxf, mode
      type(c_funptr), value :: f
      real(c_double) :: zero
    end function

    ! ---- MRST interpolation (mrst.h) ---------------------------------------
    function locx(xx, n, x) bind(c, name="locx") result(cell)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: xx(*), x
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t) :: cell
    end function
    function polderiv(x1, x2, x3, y1, y2, y3) bind(c, name="polderiv") result(d)
      import :: c_double
      real(c_double), intent(in) :: x1, x2, x3, y1, y2, y3
      real(c_double) :: d
    end function
    subroutine bcub1(m, nx, nq, xx, qq, f, cc) bind(c, name="bcub1")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, nx, nq
      real(c_double), intent(in) :: xx(*), qq(*), f(*)
      real(c_double), intent(inout) :: cc(*)
    end subroutine
    subroutine bcub2(m, x, q, nx, nq, xx, qq, cc, result) bind(c, name="bcub2")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, nx, nq
      real(c_double), intent(in) :: x, q, xx(*), qq(*), cc(*)
      real(c_double), intent(out) :: result
    end subroutine
    subroutine bcub3(m, x, q, nx, nq, xx, qq, cc, result) bind(c, name="bcub3")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, nx, nq
      real(c_double), intent(in) :: x, q, xx(*), qq(*), cc(*)
      real(c_double), intent(out) :: result
    end subroutine
    subroutine initialkelvor(m, np, nx, nq, nqc0, nqb0, xxl, qql, f, cc) &
        bind(c, name="initialkelvor")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, np, nx, nq, nqc0, nqb0
      real(c_double), intent(in) :: xxl(*), qql(*), f(*)
      real(c_double), intent(inout) :: cc(*)
    end subroutine
    function interpkelvor(m, np, x, q, nx, nq, xxl, qql, cc) bind(c, name="interpkelvor") &
        result(v)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, np, nx, nq
      real(c_double), intent(in) :: x, q, xxl(*), qql(*), cc(*)
      real(c_double) :: v
    end function
    function extrapkelvor(m, np, x, q, nx, nq, xxl, qql, cc) bind(c, name="extrapkelvor") &
        result(v)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: m, np, nx, nq
      real(c_double), intent(in) :: x, q, xxl(*), qql(*), cc(*)
      real(c_double) :: v
    end function

    ! ---- CTEQ and GJR08 (cteq.h) -------------------------------------------
    subroutine qxct6set() bind(c, name="qxct6set")
    end subroutine
    subroutine qxct65set() bind(c, name="qxct65set")
    end subroutine
    function ctqxctq6pdf(imem, iparton, x, q) bind(c, name="CtQxCtq6Pdf") result(f)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(out) :: imem
      integer(c_int32_t), intent(in) :: iparton
      real(c_double), intent(in) :: x, q
      real(c_double) :: f
    end function
    function ctqxpartonx6(imem, iparton, x, q) bind(c, name="CtQxPartonX6") result(f)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(out) :: imem
      integer(c_int32_t), intent(in) :: iparton
      real(c_double), intent(in) :: x, q
      real(c_double) :: f
    end function
    function ctqxctq65pdf(imem, iparton, x, q) bind(c, name="CtQxCtq65Pdf") result(f)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(out) :: imem
      integer(c_int32_t), intent(in) :: iparton
      real(c_double), intent(in) :: x, q
      real(c_double) :: f
    end function
    function ctqxpartonx65(imem, iparton, x, q) bind(c, name="CtQxPartonX65") result(f)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(out) :: imem
      integer(c_int32_t), intent(in) :: iparton
      real(c_double), intent(in) :: x, q
      real(c_double) :: f
    end function
    function zep_dfint(narg, arg, nent, ent, table) bind(c, name="zep_dfint") result(v)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: narg, nent(*)
      real(c_double), intent(in) :: arg(*), ent(*), table(*)
      real(c_double) :: v
    end function
    function zep_gjr08(x, q2, grid, fgrid, ng, column, member) bind(c, name="zep_gjr08") &
        result(v)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x, q2, grid(*), fgrid(*)
      integer(c_int32_t), intent(in) :: ng(*), column, member
      real(c_double) :: v
    end function

    ! ---- NNPDF (nnpdf.h) ---------------------------------------------------
    function qx_jisearch(n, xa, x) bind(c, name="qx_jisearch") result(k)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: xa(*), x
      integer(c_int32_t) :: k
    end function
    subroutine qx_polint(xa, ya, n, x, y, dy) bind(c, name="qx_polint")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: xa(*), ya(*), x
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(out) :: y, dy
    end subroutine
    ! ya(1000, n): the leading dimension is 1000
    subroutine qx_polin2(x1a, x2a, ya, m, n, x1, x2, y, dy) bind(c, name="qx_polin2")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x1a(*), x2a(*), ya(*), x1, x2
      integer(c_int32_t), intent(in) :: m, n
      real(c_double), intent(out) :: y, dy
    end subroutine
    subroutine qx_jspline(b, c, d, ifl, iq, ientry) bind(c, name="qx_jspline")
      import :: c_double, c_int32_t
      real(c_double), intent(inout) :: b(*), c(*), d(*)
      integer(c_int32_t), intent(in) :: ifl, iq, ientry
    end subroutine

    ! ---- ABKM09 and A02M (abkm09.h, a02m.h) -------------------------------
    subroutine abkm09spline(n, x, y, b, c, d) bind(c, name="abkm09spline")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x(*), y(*)
      real(c_double), intent(inout) :: b(*), c(*), d(*)
    end subroutine
    subroutine a02mspline(n, x, y, b, c, d) bind(c, name="a02mspline")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x(*), y(*)
      real(c_double), intent(inout) :: b(*), c(*), d(*)
    end subroutine

    ! ---- HKN (hkn.h) -------------------------------------------------------
    function iserch(n, nodes, value) bind(c, name="iserch") result(cell)
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: nodes(*), value
      integer(c_int32_t) :: cell
    end function
    subroutine lspline(n, x, y, b, c, d, nset, density, q2node, member) bind(c, name="lspline")
      import :: c_double, c_int32_t
      integer(c_int32_t), intent(in) :: n, nset, density, q2node, member
      real(c_double), intent(in) :: x(*), y(*)
      real(c_double), intent(inout) :: b(*), c(*), d(*)
    end subroutine
    subroutine alphahkn(q, alfas) bind(c, name="alphahkn")
      import :: c_double
      real(c_double), intent(in) :: q
      real(c_double), intent(out) :: alfas
    end subroutine

    ! ---- HERA grid (heragrid.h) --------------------------------------------
    function heragrid(x, q2, grid, flavour) bind(c, name="heragrid") result(v)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x, q2, grid(*)
      integer(c_int32_t), intent(in) :: flavour
      real(c_double) :: v
    end function
    subroutine herapolint(xa, ya, n, x, y, dy) bind(c, name="herapolint")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: xa(*), ya(*), x
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(inout) :: y, dy
    end subroutine

    ! ---- H1 (h1.h) ---------------------------------------------------------
    subroutine alphah1(alfas, q) bind(c, name="alphah1")
      import :: c_double
      real(c_double), intent(out) :: alfas
      real(c_double), intent(in) :: q
    end subroutine
    subroutine alphah1lo(alfas, q) bind(c, name="alphah1lo")
      import :: c_double
      real(c_double), intent(out) :: alfas
      real(c_double), intent(in) :: q
    end subroutine
    subroutine alphah1nlo(alfas, q) bind(c, name="alphah1nlo")
      import :: c_double
      real(c_double), intent(out) :: alfas
      real(c_double), intent(in) :: q
    end subroutine

    ! ---- Utilities (util.h) ------------------------------------------------
    function eks_ratio(x, s, x0, xb, p, n) bind(c, name="eks_ratio") result(r)
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: x, s, x0, xb, p(*)
      integer(c_int32_t), intent(in) :: n
      real(c_double) :: r
    end function
    subroutine dvzero(a, n) bind(c, name="dvzero")
      import :: c_double, c_int32_t
      real(c_double), intent(inout) :: a(*)
      integer(c_int32_t), intent(in) :: n
    end subroutine
  end interface

end module kelvor_routines
